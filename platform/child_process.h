// Reaping a started child (spawn.h) without waiting for it: a small waiter thread blocks in waitpid for that
// one child and hands its end to a callback, so that the child leaves no zombie and the caller's thread never
// waits. Any thread.
#pragma once

#include <functional>

namespace platform {

/// How a child ended: its exit status when it exited, else the signal that killed it.
struct ChildEnd {
    bool exited = false;
    int exitStatus = -1;
    int signal = 0;
};

/// Reaps child `pid` when it ends and then calls `ended` on the waiter's thread (not the caller's).
void ReapChild(int pid, std::function<void(const ChildEnd&)> ended);

}  // namespace platform
