// plimbo-dataserver's listening side as real processes on 127.0.0.1: a socket handed over the way systemd
// does it (LISTEN_FDS, LISTEN_PID, the socket at descriptor 3), a port in use, and two servers started at
// once on one data folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/dataserver/raw_client.h"
#include "tests/dataserver/server_process.h"
#include "tests/support/xdg_sandbox.h"

extern char** environ;

namespace {

using dataserver_test::RawConnection;
using dataserver_test::ServerProcess;
using dataserver_test::StatusOf;

constexpr int kLimitMs = 60000;  // only a broken program makes a test wait this long

// A TCP socket on 127.0.0.1 and a free port; listening unless `listening` is off.
int LoopbackSocket(bool listening, int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    if (listening && listen(fd, 16) != 0) return -1;
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// The program started the way systemd starts a socket-activated service: `passed` at descriptor 3 (and
// the ones after it, up to `count`), LISTEN_FDS=`count` and LISTEN_PID its own process id (or `foreignPid`
// when that is not 0).
struct Activated {
    pid_t pid = -1;
    int out = -1;
    int err = -1;

    Activated(int passed, int count, pid_t foreignPid, std::vector<std::string> args) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "LISTEN_", 7) != 0 &&
                std::strncmp(*e, "PLIMBO_DATASERVER_ACCOUNT=", 26) != 0)
                env.emplace_back(*e);
        }
        env.push_back("LISTEN_FDS=" + std::to_string(count));
        env.push_back("LISTEN_FDNAMES=plimbo-dataserver.socket");
        // The child writes its own id into the room left here, after the fork (no allocation there).
        env.push_back("LISTEN_PID=" + (foreignPid ? std::to_string(foreignPid) : std::string(12, '\0')));
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* pidDigits = foreignPid ? nullptr : env.back().data() + std::strlen("LISTEN_PID=");
        args.insert(args.begin(), PLIMBO_DATASERVER_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int outPipe[2];
        int errPipe[2];
        if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            if (pidDigits) {
                char digits[16];
                int n = 0;
                for (pid_t self = getpid(); self > 0; self /= 10)
                    digits[n++] = static_cast<char>('0' + self % 10);
                for (int i = 0; i < n; ++i) pidDigits[i] = digits[n - 1 - i];
                pidDigits[n] = '\0';
            }
            dup2(outPipe[1], STDOUT_FILENO);
            dup2(errPipe[1], STDERR_FILENO);
            if (passed == 3) {
                fcntl(3, F_SETFD, 0);
            } else {
                dup2(passed, 3);  // dup2 clears close-on-exec
            }
            for (int more = 4; more < 3 + count; ++more) dup2(3, more);
            execve(PLIMBO_DATASERVER_PROGRAM, argv.data(), envp.data());
            _exit(127);
        }
        close(outPipe[1]);
        close(errPipe[1]);
        out = outPipe[0];
        err = errPipe[0];
    }

    ~Activated() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
        if (err >= 0) close(err);
    }

    // The first line on standard output, or "" when the program ended (or said nothing) instead.
    std::string FirstLine() {
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, kLimitMs) <= 0) return "";
            char buffer[256];
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0) return "";
            line.append(buffer, static_cast<std::size_t>(n));
        }
        return line.substr(0, line.find('\n'));
    }

    // Sends `signal` (none: waits for the program to end by itself); the exit code and standard error.
    int End(int signal, std::string& errors) {
        if (signal) kill(pid, signal);
        char buffer[4096];
        for (ssize_t n; (n = read(err, buffer, sizeof buffer)) > 0;)
            errors.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

int PortOf(const std::string& url) {
    const std::string prefix = "http://127.0.0.1:";
    return url.starts_with(prefix) ? std::atoi(url.c_str() + prefix.size()) : -1;
}

int Get(int port, const std::string& path) {
    RawConnection connection(port);
    if (!connection.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"))
        return 0;
    bool closed = false;
    return StatusOf(connection.ReadUntilClosed(closed));
}

TEST(DataServerActivation, PassedListeningSocketIsServed) {
    int port = -1;
    const int passed = LoopbackSocket(true, port);
    ASSERT_GE(passed, 0);
    // --port names another port: the passed socket wins, as under systemd (the unit's command line is the
    // same for both ways of starting).
    Activated server(passed, 1, 0, {"--port", "0"});
    close(passed);  // the server's now
    const std::string url = server.FirstLine();
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(port) + "/plimbo/");
    EXPECT_EQ(Get(port, "/plimbo/plimbo_eng.txt"), 200);
    EXPECT_EQ(Get(port, "/"), 200);
    std::string errors;
    EXPECT_EQ(server.End(SIGTERM, errors), 0);
    EXPECT_NE(errors.find("on the socket systemd passed"), std::string::npos) << errors;
}

TEST(DataServerActivation, SocketsMeantForAnotherProcessAreLeftAlone) {
    int port = -1;
    const int passed = LoopbackSocket(true, port);
    ASSERT_GE(passed, 0);
    Activated server(passed, 1, getpid(), {"--port", "0"});
    close(passed);
    const int own = PortOf(server.FirstLine());
    ASSERT_GT(own, 0);
    EXPECT_NE(own, port);
    EXPECT_EQ(Get(own, "/plimbo/plimbo_eng.txt"), 200);
    std::string errors;
    EXPECT_EQ(server.End(SIGTERM, errors), 0);
}

struct BadPassCase {
    const char* name;
    bool listening;
    int count;
    const char* message;
};

TEST(DataServerActivation, WhatCannotBeServedEndsTheProgramWithAMessage) {
    const BadPassCase cases[] = {
        {"a socket that does not listen", false, 1, "no listening TCP socket"},
        {"two sockets", true, 2, "systemd passed 2 sockets"},
    };
    for (const BadPassCase& c : cases) {
        SCOPED_TRACE(c.name);
        int port = -1;
        const int passed = LoopbackSocket(c.listening, port);
        ASSERT_GE(passed, 0);
        Activated server(passed, c.count, 0, {});
        close(passed);
        EXPECT_EQ(server.FirstLine(), "");
        std::string errors;
        EXPECT_EQ(server.End(0, errors), 1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

TEST(DataServerPort, SecondServerOnAPortInUseExitsWithAClearMessage) {
    ServerProcess first;
    ASSERT_TRUE(first.Start({"--port", "0"}));
    const ServerProcess::Outcome second = ServerProcess::Run({"--port", std::to_string(first.Port())});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_NE(second.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.Port()) +
                              ": the port is in use"),
              std::string::npos)
        << second.err;
    // The first one still serves.
    EXPECT_EQ(Get(first.Port(), "/plimbo/plimbo_deu.txt"), 200);
    EXPECT_EQ(first.Stop(SIGTERM), 0);
}

TEST(DataServerFolder, TwoServersStartedAtOnceOnOneEmptyFolderBothServe) {
    namespace fs = std::filesystem;
    const std::string root = plimbo_test::CurrentSandbox().Root().toStdString();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = root + "/data" + std::to_string(round);
        ServerProcess a;
        ServerProcess b;
        bool startedA = false;
        std::thread other([&] { startedA = a.Start({"--port", "0", "--data-dir", folder}); });
        const bool startedB = b.Start({"--port", "0", "--data-dir", folder});
        other.join();
        ASSERT_TRUE(startedA) << a.Errors();
        ASSERT_TRUE(startedB) << b.Errors();
        EXPECT_EQ(Get(a.Port(), "/plimbo/plimbo_cz.txt"), 200);
        EXPECT_EQ(Get(b.Port(), "/plimbo/plimbo_cz.txt"), 200);
        EXPECT_EQ(a.Stop(SIGTERM), 0);
        EXPECT_EQ(b.Stop(SIGTERM), 0);
        // The ten files and nothing else: no temporary file of either is left.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names.size(), 10u) << testing::PrintToString(names);
        for (const std::string& name : names) EXPECT_FALSE(name.starts_with(".")) << name;
    }
}

}  // namespace
