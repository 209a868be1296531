#include "platform/sync_channel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <thread>

#include "tests/transfer/support/test_servers.h"

namespace {

using platform::SyncChannel;
using platform::SyncChannelReceiver;
using plimbo_test::PumpEventsUntil;

TEST(SyncChannel, RunsTheCallOnTheReceivingThreadAndReturnsItsResult) {
    SyncChannelReceiver receiver;
    QThread* const uiThread = QThread::currentThread();
    std::atomic<bool> ranOnUiThread{false};
    auto sent = std::async(std::launch::async, [&, channel = receiver.Channel()] {
        return channel->Send([&]() -> intptr_t {
            ranOnUiThread = QThread::currentThread() == uiThread;
            return 42;
        });
    });
    ASSERT_TRUE(
        PumpEventsUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), std::optional<intptr_t>(42));
    EXPECT_TRUE(ranOnUiThread);
}

TEST(SyncChannel, IsServedInsideANestedEventLoop) {
    SyncChannelReceiver receiver;
    QEventLoop nested;
    std::thread sender([&, channel = receiver.Channel()] {
        const auto result = channel->Send([&]() -> intptr_t {
            nested.quit();
            return 7;
        });
        EXPECT_EQ(result, std::optional<intptr_t>(7));
    });
    QTimer guard;  // ends the loop should the call never come
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &nested, [&] { nested.exit(1); });
    guard.start(30000);
    // The served call's quit() gives 0 and the guard gives 1, so the exit code tells which of them
    // ended the loop.
    EXPECT_EQ(nested.exec(), 0);
    sender.join();
}

TEST(SyncChannel, CloseReleasesAWaitingSenderAndTheCallNeverRuns) {
    SyncChannelReceiver receiver;
    std::atomic<bool> ran{false};
    std::promise<std::optional<intptr_t>> result;
    std::thread sender([&, channel = receiver.Channel()] {
        result.set_value(channel->Send([&]() -> intptr_t {
            ran = true;
            return 1;
        }));
    });
    // No event loop runs here, so the call waits; closing must free the sender all the same.
    while (receiver.Channel()->IsOpen()) {
        // The pause gives the sender time to be waiting inside Send before the close. Should it
        // start later, it finds the channel closed and gets the same empty result.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        receiver.Channel()->Close();
    }
    sender.join();
    EXPECT_EQ(result.get_future().get(), std::nullopt);
    // Runs whatever was left in the event queue, so a call delivered late would show up in ran.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran) << "a call queued before the close must not run after it";
    EXPECT_EQ(receiver.Channel()->Send([] { return intptr_t(1); }), std::nullopt) << "even from this thread";
}

TEST(SyncChannel, SendsReturnAtOnceOnceTheReceiverIsGone) {
    std::shared_ptr<SyncChannel> channel;
    {
        SyncChannelReceiver receiver;
        // The shared pointer keeps the channel object alive after its receiver, so late senders
        // still have something valid to ask.
        channel = receiver.Channel();
    }
    EXPECT_FALSE(channel->IsOpen());
    auto sent = std::async(std::launch::async, [&] { return channel->Send([] { return intptr_t(5); }); });
    EXPECT_EQ(sent.get(), std::nullopt);
}

TEST(SyncChannel, ASendFromTheReceivingThreadRunsAtOnce) {
    SyncChannelReceiver receiver;
    EXPECT_EQ(receiver.Channel()->Send([] { return intptr_t(3); }), std::optional<intptr_t>(3));
    EXPECT_EQ(receiver.Channel()->Send([]() -> intptr_t { throw std::runtime_error("no"); }), std::nullopt);
}

TEST(SyncChannel, ACallThatThrowsIsNotDelivered) {
    SyncChannelReceiver receiver;
    auto sent = std::async(std::launch::async, [channel = receiver.Channel()] {
        return channel->Send([]() -> intptr_t { throw std::runtime_error("handler failed"); });
    });
    ASSERT_TRUE(
        PumpEventsUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), std::nullopt);
}

TEST(SyncChannel, ManySendersEachGetTheirOwnResult) {
    SyncChannelReceiver receiver;
    int served = 0;  // touched only on this thread, by the calls
    std::atomic<int> wrong{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; ++s) {
        senders.emplace_back([&, s, channel = receiver.Channel()] {
            for (int i = 0; i < 50; ++i) {
                const intptr_t expected = s * 1000 + i;
                if (channel->Send([&, expected] {
                        ++served;
                        return expected;
                    }) != expected)
                    ++wrong;
            }
            ++finished;
        });
    }
    EXPECT_TRUE(PumpEventsUntil([&] { return finished == 4; }));
    for (auto& sender : senders) sender.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(served, 200);
}

}  // namespace
