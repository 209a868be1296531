// Motion hints on a real X server: a pointer sweeping over a window reaches Qt as a few moves, and the last
// one is where the pointer stopped; a drag follows the pointer to its end, also one that starts while the
// pointer is being followed; a pointer that rested or left is heard of again when it moves.
#include "platform/pointer_motion.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "tests/support/x_display.h"

namespace {

using namespace plimbo_test;

class MoveRecorder : public QWidget {
public:
    MoveRecorder() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) { setMouseTracking(true); }
    int moves = 0;
    int dragMoves = 0;
    QPoint last{-1, -1};

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        ++moves;
        if (event->buttons() & Qt::LeftButton) ++dragMoves;
        last = event->position().toPoint();
    }
};

class PointerMotionTest : public testing::Test {
protected:
    void SetUp() override {
        XMovePointer(5, 5);
        window_.setGeometry(100, 100, 200, 200);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_, 30000));
        motion_ = new platform::PointerMotion(&window_);
        XSyncServer();
    }
    MoveRecorder window_;
    platform::PointerMotion* motion_ = nullptr;  // a child of the window
};

TEST_F(PointerMotionTest, ASweepOverTheWindowArrivesAsAFewMovesEndingWhereThePointerStopped) {
    ASSERT_TRUE(motion_->Active()) << "the X11 tests run with QT_XCB_NO_XI2=1";
    constexpr int kSteps = 80;
    for (int i = 0; i < kSteps; ++i) XMovePointer(110 + 2 * i, 150 + i / 4);
    XSyncServer();
    const QPoint end(110 + 2 * (kSteps - 1) - 100, 150 + (kSteps - 1) / 4 - 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.last == end; }, 30000))
        << window_.last.x() << "," << window_.last.y();
    // However many moves the server saw, Qt got a hint and the handed position for each question period
    // (a loaded machine may spread the sweep over a few of them).
    EXPECT_LE(window_.moves, 2 + 2 * motion_->Questions());
    EXPECT_LT(window_.moves, kSteps / 2);
    // Still now: no more questions, no more moves.
    const int questions = motion_->Questions();
    QTest::qWait(static_cast<int>(3 * platform::PointerMotion::kQuestionPeriod.count()));
    EXPECT_LE(motion_->Questions(), questions + 1);
    EXPECT_EQ(window_.last, end);
    EXPECT_FALSE(motion_->Following());
}

TEST_F(PointerMotionTest, ADragFollowsThePointerToItsEnd) {
    ASSERT_TRUE(motion_->Active());
    XMovePointer(150, 150);
    XButton(true);
    for (int i = 1; i <= 40; ++i) XMovePointer(150 + i, 150 + i);
    XSyncServer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.last == QPoint(90, 90); }, 30000))
        << window_.last.x() << "," << window_.last.y();
    EXPECT_GT(window_.dragMoves, 0);
    XButton(false);
}

TEST_F(PointerMotionTest, ADragThatStartsWhileThePointerIsFollowedGetsItsMotion) {
    ASSERT_TRUE(motion_->Active());
    XMovePointer(150, 150);
    XMovePointer(152, 151);
    XSyncServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion_->Following(); }, 30000));
    XButton(true);  // no question came in between: the window takes no pointer motion now
    for (int i = 1; i <= 40; ++i) XMovePointer(152 + i, 151 + i);
    XSyncServer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.last == QPoint(92, 91); }, 30000))
        << window_.last.x() << "," << window_.last.y();
    EXPECT_GT(window_.dragMoves, 0);
    XButton(false);
}

TEST_F(PointerMotionTest, APointerThatRestedOrLeftIsHeardOfWhenItMovesAgain) {
    ASSERT_TRUE(motion_->Active());
    XMovePointer(150, 150);
    XMovePointer(151, 150);
    XSyncServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.last == QPoint(51, 50); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion_->Following(); }, 30000));  // at rest
    XMovePointer(170, 160);
    XSyncServer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.last == QPoint(70, 60); }, 30000))
        << window_.last.x() << "," << window_.last.y();
    // Away while followed, and back.
    XMovePointer(5, 5);
    XSyncServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion_->Following(); }, 30000));
    XMovePointer(120, 130);
    XSyncServer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.last == QPoint(20, 30); }, 30000))
        << window_.last.x() << "," << window_.last.y();
}

}  // namespace
