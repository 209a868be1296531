// The main of the tests that need a real X server: starts a private Xvfb, runs the Qt application on it with the xcb platform, and gives every test
// its own XDG sandbox. When Xvfb is missing every test is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/user_folders.h"
#include "tests/support/xdg_sandbox.h"

namespace {

pid_t g_xvfb = -1;

// Starts Xvfb on a display number of our own choosing and waits until it accepts clients. Another test
// process may be starting its own server at the same moment: a number that turns out to be taken makes
// that Xvfb exit, and we try the next one.
bool StartXvfb() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = 100 + static_cast<int>((::getpid() * 7 + attempt * 131) % 3000);
        const std::string display = ":" + std::to_string(number);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid < 0) return false;
        for (int wait = 0; wait < 200; ++wait) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return false;  // no Xvfb at all
                break;                                                             // taken: next number
            }
            if (Display* probe = XOpenDisplay(display.c_str())) {
                XCloseDisplay(probe);
                g_xvfb = pid;
                ::setenv("DISPLAY", display.c_str(), 1);
                return true;
            }
            ::usleep(25000);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return false;
}

class SandboxPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { sandbox_ = std::make_unique<plimbo_test::XdgSandbox>(); }
    void OnTestEnd(const testing::TestInfo&) override { sandbox_.reset(); }
    std::unique_ptr<plimbo_test::XdgSandbox> sandbox_;
};

class SkipAll : public testing::Test {};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no server.
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (!StartXvfb()) {
        std::fprintf(stderr, "Xvfb is not available: skipping the X server tests\n");
        testing::GTEST_FLAG(filter) = "-*";
        return RUN_ALL_TESTS();
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        QApplication application(argc, argv);
        platform::SetApplicationNameForTesting(QStringLiteral("plimbo"));
        testing::UnitTest::GetInstance()->listeners().Append(new SandboxPerTest);
        result = RUN_ALL_TESTS();
    }
    ::kill(g_xvfb, SIGTERM);
    ::waitpid(g_xvfb, nullptr, 0);
    return result;
}
