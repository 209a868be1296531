// The main of the tests that need a real X server: starts a private Xvfb, runs the Qt application on it with
// the xcb platform, and gives every test its own XDG sandbox. When Xvfb is missing every test is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/qt_message_box.h"
#include "platform/user_folders.h"
#include "tests/support/xdg_sandbox.h"
#include "tests/support/xvfb_display.h"

namespace {

pid_t g_xvfb = -1;

// Starts Xvfb on a display it picks itself (-displayfd): it writes the number to our pipe once it accepts
// clients, so test processes starting servers at the same moment never meet on one display.
bool StartXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The server goes with the test program, however that ends (a crash, a time-out's kill).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return false;
    }
    const std::string number = plimbo_test::ReadXvfbDisplayNumber(fds[0]);
    if (number.empty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return false;  // no Xvfb, or one that could not start
    }
    const std::string display = ":" + number;
    g_xvfb = pid;
    ::setenv("DISPLAY", display.c_str(), 1);
    return true;
}

class SandboxPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        sandbox_ = std::make_unique<plimbo_test::XdgSandbox>();
    }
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
        platform::InstallQtMessageBoxes();
        platform::SetApplicationNameForTesting(QStringLiteral("plimbo"));
        testing::UnitTest::GetInstance()->listeners().Append(new SandboxPerTest);
        result = RUN_ALL_TESTS();
    }
    ::kill(g_xvfb, SIGTERM);
    ::waitpid(g_xvfb, nullptr, 0);
    return result;
}
