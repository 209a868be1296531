// Test support: the plimbo-dataserver program run as a child process, with its own arguments and
// environment, its standard output and error captured. A test never reaches the public weather API: arguments
// that name no --source... option get "--source sample" in front. Used by one test thread.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dataserver_test {

class ServerProcess {
public:
    struct Outcome {
        int exitCode = -1;  // 128 + signal when it was killed
        std::string out;
        std::string err;
    };

    /// Runs the program to its end (for arguments that make it exit by itself).
    static Outcome Run(const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {});

    ServerProcess() = default;
    /// Kills the program if it still runs.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    /// Starts the server and waits for its first line (the address it serves at). `environment` entries
    /// "NAME=value" are added to the test's environment (PLIMBO_DATASERVER_ACCOUNT and the proxy variables
    /// are never inherited). False when the program ended, or said nothing for a long while, instead.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});

    /// Starts the program without waiting for an address (a generator, which opens no socket, prints none).
    bool Launch(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});

    const std::string& BaseUrl() const { return baseUrl_; }
    int Port() const { return port_; }

    /// Sends the signal and waits for the end; the exit code as in Outcome.
    int Stop(int signal);
    /// Waits until standard error holds `text` `count` times (up to a generous limit that only a broken
    /// program reaches); false then.
    bool WaitForErrors(const std::string& text, std::size_t count = 1);
    /// What the program wrote to standard error so far.
    std::string Errors();

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    std::string baseUrl_;
    int port_ = -1;
    std::thread errReader_;
    std::mutex errMutex_;
    std::string err_;  // guarded by errMutex_
};

}  // namespace dataserver_test
