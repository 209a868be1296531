#include "platform/child_process.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace platform {

void ReapChild(int pid, std::function<void(const ChildEnd&)> ended) {
    // The waiter sleeps in the kernel until the child ends: no wake-up in between, and it owns nothing the
    // process needs at exit.
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        pid_t reaped = -1;
        do {
            reaped = waitpid(pid, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        ChildEnd end;
        if (reaped == pid) {
            end.exited = WIFEXITED(status);
            end.exitStatus = end.exited ? WEXITSTATUS(status) : -1;
            end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        if (ended) ended(end);
    }).detach();
}

}  // namespace platform
