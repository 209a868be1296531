#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <vector>

namespace {

// Each signal reaches the event loop as a call with its number; the handlers before come back afterwards.
TEST(TerminationSignals, EachSignalBecomesACallInTheEventLoop) {
    std::vector<struct sigaction> before(3);
    const int signals_[] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(sigaction(signals_[i], nullptr, &before[static_cast<size_t>(i)]), 0);
    {
        std::vector<int> received;
        platform::TerminationSignals watcher([&](int signal) { received.push_back(signal); });
        ASSERT_TRUE(watcher.Installed());
        platform::TerminationSignals second([](int) {});
        EXPECT_FALSE(second.Installed()) << "one object at a time";
        for (const int signal : signals_) {
            std::raise(signal);
            EXPECT_TRUE(received.empty() || received.back() != signal) << "not inside the handler";
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !received.empty() && received.back() == signal; }, 60000));
        }
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
    }
    for (int i = 0; i < 3; ++i) {
        struct sigaction now {};
        ASSERT_EQ(sigaction(signals_[i], nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, before[static_cast<size_t>(i)].sa_handler);
    }
}

}  // namespace
