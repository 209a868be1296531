// Starting helper programs with an argument list and reaping them.
#include "platform/spawn.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <chrono>
#include <future>

#include "platform/child_process.h"

namespace {

using namespace std::chrono_literals;

// Waits (generously: only a failure waits this long) for the child's end as its waiter reports it.
platform::ChildEnd Reaped(int pid) {
    auto promise = std::make_shared<std::promise<platform::ChildEnd>>();
    std::future<platform::ChildEnd> ended = promise->get_future();
    platform::ReapChild(pid, [promise](const platform::ChildEnd& end) { promise->set_value(end); });
    EXPECT_EQ(ended.wait_for(60s), std::future_status::ready);
    return ended.get();
}

struct ArgumentCase {
    std::vector<std::string> arguments;
    int exitStatus;
};

// test(1) compares its arguments as it gets them: each must arrive whole and unread by any shell.
TEST(SpawnProgram, PassesEachArgumentAsItIsAndTheChildIsReaped) {
    const ArgumentCase cases[] = {
        {{"a b", "=", "a b"}, 0},
        {{"$(false)", "=", "$(false)"}, 0},
        {{"x; exit 3", "=", "x; exit 3"}, 0},
        {{"*", "=", "*"}, 0},
        {{"'q'", "=", "q"}, 1},
        {{"a", "=", "b"}, 1},
    };
    for (const ArgumentCase& c : cases) {
        std::string error;
        const int pid = platform::SpawnProgram("/usr/bin/test", c.arguments, &error);
        ASSERT_GT(pid, 0) << error;
        const platform::ChildEnd end = Reaped(pid);
        EXPECT_TRUE(end.exited) << c.arguments[0];
        EXPECT_EQ(end.exitStatus, c.exitStatus) << c.arguments[0];
        // Reaped: not even a zombie is left in the process table.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) << c.arguments[0];
    }
}

TEST(SpawnProgram, AProgramThatCannotStartIsReportedAtOnce) {
    for (const char* program : {"/nonexistent/plimbo-croak", "/etc/hostname", "test"}) {
        std::string error;
        EXPECT_EQ(platform::SpawnProgram(program, {}, &error), -1) << program;
        EXPECT_NE(error.find(program), std::string::npos) << error;
    }
}

TEST(ReapChild, ReportsTheSignalThatEndedAChild) {
    const int pid = platform::SpawnProgram("/bin/sh", {"-c", "kill -TERM $$"});
    ASSERT_GT(pid, 0);
    const platform::ChildEnd end = Reaped(pid);
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, 15);
}

}  // namespace
