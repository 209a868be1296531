#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <future>

#include "platform/sync_channel.h"

namespace {

// A worker's call must get through while the user-interface thread sits in a modal message box.
TEST(SyncChannelModal, IsServedWhileAMessageBoxIsOpen) {
    platform::SyncChannelReceiver receiver;
    QMessageBox box(QMessageBox::Information, "Plimbo", "open");
    std::future<std::optional<intptr_t>> sent;
    QTimer::singleShot(0, [&] {
        sent = std::async(std::launch::async, [&, channel = receiver.Channel()] {
            return channel->Send([&]() -> intptr_t {
                box.done(QMessageBox::Ok);
                return 9;
            });
        });
    });
    QTimer::singleShot(30000, &box, [&] { box.done(QMessageBox::Cancel); });  // guard against a hang
    EXPECT_EQ(box.exec(), int(QMessageBox::Ok));
    EXPECT_EQ(sent.get(), std::optional<intptr_t>(9));
}

}  // namespace
