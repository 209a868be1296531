#include "tests/dataserver/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace dataserver_test {
namespace {

// Generous: the sanitizer builds start slowly. Only a broken program ever waits this long.
constexpr int kStartLimitMs = 60000;

// A pid of -1 means that nothing was started and no descriptor is open. Otherwise the caller owns
// both read ends and must close them and wait for the pid.
struct Spawned {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

Spawned Spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    std::vector<std::string> env;
    // Neither the account nor a proxy of the machine is inherited: a test names what it wants.
    auto inherited = [](const char* entry) {
        for (const char* name : {"PLIMBO_DATASERVER_ACCOUNT=", "http_proxy=", "HTTP_PROXY=", "https_proxy=",
                                 "HTTPS_PROXY=", "all_proxy=", "ALL_PROXY=", "no_proxy=", "NO_PROXY="}) {
            if (std::strncmp(entry, name, std::strlen(name)) == 0) return false;
        }
        return true;
    };
    for (char** e = environ; *e; ++e) {
        if (inherited(*e)) env.emplace_back(*e);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings;
    argStrings.emplace_back(PLIMBO_DATASERVER_PROGRAM);
    // A test never asks the public weather API: one that names no source of its own gets the sample.
    bool namesSource = false;
    for (const std::string& arg : args) namesSource = namesSource || arg.starts_with("--source");
    if (!namesSource) argStrings.insert(argStrings.end(), {"--source", "sample"});
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    Spawned spawned;
    const int rc =
        posix_spawn(&spawned.pid, PLIMBO_DATASERVER_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        return {};
    }
    spawned.out = out[0];
    spawned.err = err[0];
    return spawned;
}

// Follows the shell's convention: exit(2) gives 2, and a death by SIGKILL, signal 9, gives 137.
int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void ReadAll(int fd, std::string& into) {
    char buffer[4096];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no end of data, so it is tried again. Zero bytes or
        // any other error ends the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        into.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

ServerProcess::Outcome ServerProcess::Run(const std::vector<std::string>& args,
                                          const std::vector<std::string>& environment) {
    Outcome outcome;
    const Spawned spawned = Spawn(args, environment);
    if (spawned.pid < 0) return outcome;
    // Both pipes are emptied at the same time. Read one after the other, the child could fill the
    // second pipe, block on it and never close the first. The thread writes to err and this one to
    // out, so no lock is needed.
    std::thread errReader([&] { ReadAll(spawned.err, outcome.err); });
    ReadAll(spawned.out, outcome.out);
    errReader.join();
    close(spawned.out);
    close(spawned.err);
    int status = 0;
    waitpid(spawned.pid, &status, 0);
    outcome.exitCode = ExitCode(status);
    return outcome;
}

ServerProcess::~ServerProcess() {
    // Stop also joins the reader thread; destroying a std::thread that is still joinable would end
    // the whole test program.
    if (pid_ > 0) Stop(SIGKILL);
}

bool ServerProcess::Start(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    if (!Launch(args, environment)) return false;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        pollfd p{outFd_, POLLIN, 0};
        if (poll(&p, 1, kStartLimitMs) <= 0) return false;
        char buffer[256];
        const ssize_t n = read(outFd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    baseUrl_ = line.substr(0, line.find('\n'));
    const std::string prefix = "http://127.0.0.1:";
    if (!baseUrl_.starts_with(prefix)) return false;
    port_ = std::atoi(baseUrl_.c_str() + prefix.size());
    return port_ > 0;
}

bool ServerProcess::Launch(const std::vector<std::string>& args,
                           const std::vector<std::string>& environment) {
    const Spawned spawned = Spawn(args, environment);
    if (spawned.pid < 0) return false;
    pid_ = spawned.pid;
    outFd_ = spawned.out;
    const int errFd = spawned.err;
    errReader_ = std::thread([this, errFd] {
        char buffer[4096];
        while (true) {
            const ssize_t n = read(errFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            const std::lock_guard<std::mutex> lock(errMutex_);
            err_.append(buffer, static_cast<std::size_t>(n));
        }
        close(errFd);
    });
    return true;
}

int ServerProcess::Stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Forgetting the pid makes a second Stop return -1 instead of signalling a process that may
    // have got the same number since.
    pid_ = -1;
    // Joined after the child has ended, because the end of its standard error is what lets the
    // reader leave its loop.
    if (errReader_.joinable()) errReader_.join();
    if (outFd_ >= 0) close(outFd_);
    outFd_ = -1;
    return ExitCode(status);
}

bool ServerProcess::WaitForErrors(const std::string& text, std::size_t count) {
    for (int waited = 0; waited < kStartLimitMs; waited += 5) {
        {
            const std::lock_guard<std::mutex> lock(errMutex_);
            std::size_t found = 0;
            // Continues one character after each hit, so overlapping matches count too: "aa" is
            // found twice in "aaa".
            for (std::size_t at = err_.find(text); at != std::string::npos; at = err_.find(text, at + 1))
                ++found;
            if (found >= count) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string ServerProcess::Errors() {
    const std::lock_guard<std::mutex> lock(errMutex_);
    return err_;
}

}  // namespace dataserver_test
