/*
 * Checks that a named guard admits one holder at a time, both between guards in one process and
 * between a parent and its forked child. Acquire and Held can differ: when the lock file cannot be
 * created, Acquire still succeeds while Held stays false.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/xdg_sandbox.h"

namespace {

TEST(SingleInstanceGuard, SecondHolderIsRefusedUntilTheFirstEnds) {
    auto first = std::make_unique<platform::SingleInstanceGuard>();
    EXPECT_TRUE(first->Acquire("plimboPrevent"));
    EXPECT_TRUE(first->Held());
    EXPECT_TRUE(QFileInfo::exists(plimbo_test::CurrentSandbox().RuntimeDir() + "/plimboPrevent.lock"));

    platform::SingleInstanceGuard second;
    EXPECT_FALSE(second.Acquire("plimboPrevent"));
    EXPECT_FALSE(second.Held());

    // Another name (a renamed executable) runs beside it.
    platform::SingleInstanceGuard other;
    EXPECT_TRUE(other.Acquire("plimbo-copyPrevent"));

    // Destroying the guard frees the name; the guard refused above can then try again.
    first.reset();
    EXPECT_TRUE(second.Acquire("plimboPrevent"));
}

TEST(SingleInstanceGuard, KernelReleasesTheLockWhenTheProcessEnds) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::SingleInstanceGuard guard;
        const char ok = guard.Acquire("plimboPrevent") ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();  // killed by the parent while holding the lock
        ::_exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried the lock, so the refusal below does not depend on which
    // process runs first.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    platform::SingleInstanceGuard mine;
    EXPECT_FALSE(mine.Acquire("plimboPrevent"));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by now, so its descriptors are closed and the lock with them.
    EXPECT_TRUE(mine.Acquire("plimboPrevent"));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(SingleInstanceGuard, LockThatCannotBeCreatedCountsAsFirstInstance) {
    ::setenv("XDG_RUNTIME_DIR", "/proc/no-such-dir", 1);
    platform::SingleInstanceGuard guard;
    EXPECT_TRUE(guard.Acquire("plimboPrevent"));
    EXPECT_FALSE(guard.Held());
}

}  // namespace
