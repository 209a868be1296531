#include "mainwnd/window_position.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "settings/settings_catalogue.h"

namespace {

const QSize kFrog(186, 333);

// (768 - 333) / 2 is 217.5 and becomes 217. On the second screen the offset 547 is added to its
// left edge, 1920.
TEST(WindowPosition, CentredPositionTruncatesTowardZero) {
    EXPECT_EQ(CenteredPosition(kFrog, QRect(0, 0, 1024, 768)), QPoint(419, 217));
    EXPECT_EQ(CenteredPosition(kFrog, QRect(0, 0, 1025, 769)), QPoint(419, 218));
    EXPECT_EQ(CenteredPosition(kFrog, QRect(1920, 0, 1280, 1024)), QPoint(1920 + 547, 345));
}

TEST(WindowPosition, StoredPositionIsKeptWhenEnoughOfTheWindowIsOnAnyScreen) {
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    const QList<QRect> screens{left, right};
    struct Case {
        const char* what;
        std::optional<QPoint> stored;
        QPoint expected;
    } cases[] = {
        {"nothing stored", std::nullopt, QPoint(867, 373)},
        {"on the primary screen", QPoint(100, 200), QPoint(100, 200)},
        {"on the second monitor", QPoint(3000, 500), QPoint(3000, 500)},
        {"partly off the left edge", QPoint(-150, 10), QPoint(-150, 10)},
        {"negative, a 32-pixel square left", QPoint(-154, -301), QPoint(-154, -301)},
        {"negative, a corner pixel left: not to be grabbed", QPoint(-185, -332), QPoint(867, 373)},
        {"beyond the right edge of all screens", QPoint(5000, 100), QPoint(867, 373)},
        {"below the second monitor", QPoint(2000, 1030), QPoint(867, 373)},
        {"entirely above the desktop", QPoint(100, -400), QPoint(867, 373)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChoosePosition(c.stored, kFrog, screens, left), c.expected) << c.what;
}

// The frog's window is mostly transparent: its jar fills the lower part. What counts is the outline on a
// screen, not the rectangle.
TEST(WindowPosition, TheOutlineNotTheRectangleMustBeOnAScreen) {
    const QRect screen(0, 0, 1280, 1024);
    const QRegion jar(0, 99, 186, 234);  // rows 99 to 332
    struct Case {
        const char* what;
        QPoint stored;
        QPoint expected;
    } cases[] = {
        {"the jar on the screen", QPoint(100, 100), QPoint(100, 100)},
        {"only the empty top above the bottom edge", QPoint(100, 1024 - 90), QPoint(547, 345)},
        {"a 40-pixel strip of the jar above the bottom edge", QPoint(100, 1024 - 139),
         QPoint(100, 1024 - 139)},
        {"a 3-pixel strip of the jar at the right edge", QPoint(1277, 100), QPoint(547, 345)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChoosePosition(c.stored, kFrog, {screen}, screen, jar), c.expected) << c.what;
    }
}

TEST(WindowPosition, SaveThenRestoreReturnsTheWindowToItsPlace) {
    QWidget window;
    window.resize(kFrog);
    window.move(40, 50);
    SaveWindowPosition(&window);
    EXPECT_EQ(settings::ReadInt(settings::kWndX), 40);
    EXPECT_EQ(settings::ReadInt(settings::kWndY), 50);
    window.move(300, 300);
    RestoreWindowPosition(&window);
    EXPECT_EQ(window.pos(), QPoint(40, 50));
}

}  // namespace
