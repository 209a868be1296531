// Motion hints on a real X server: a pointer sweeping over a window reaches Qt as a few moves, and the last
// one is where the pointer stopped; a drag follows the pointer to its end, also one that starts while the
// pointer is being followed; a pointer that rested or left is heard of again when it moves. In a quiet part
// of the window the pointer moves unheard, and entering, leaving, clicking and dragging there work as on the
// rest of the window.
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
    int enters = 0;
    int leaves = 0;
    int presses = 0;
    QPoint last{-1, -1};
    QPoint pressedAt{-1, -1};

protected:
    void enterEvent(QEnterEvent*) override { ++enters; }
    void leaveEvent(QEvent*) override { ++leaves; }
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        pressedAt = event->position().toPoint();
    }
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
        motion_ = new platform::PointerMotion(&window_, {}, Quiet());
        XSyncServer();
    }
    virtual QRect Quiet() const { return {}; }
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

// The window's upper half is quiet.
class QuietPartTest : public PointerMotionTest {
protected:
    QRect Quiet() const override { return QRect(0, 0, 200, 100); }
};

TEST_F(QuietPartTest, APointerMovingInTheQuietPartIsUnheardAndCrossingOutOfItIsOneMove) {
    ASSERT_TRUE(motion_->Active());
    ASSERT_NE(motion_->QuietWindow(), 0u);
    XMovePointer(150, 120);  // in from outside, into the quiet part
    XSyncServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.enters == 1 && window_.last == QPoint(50, 20); }, 30000))
        << window_.enters << " " << window_.last.x() << "," << window_.last.y();
    const int moves = window_.moves;
    for (int i = 1; i <= 60; ++i) XMovePointer(150 + i, 120 + i);  // to (210, 180): still quiet
    XSyncServer();
    XMovePointer(170, 230);  // out of the quiet part, on the window
    XSyncServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.last == QPoint(70, 130); }, 30000))
        << window_.last.x() << "," << window_.last.y();
    EXPECT_EQ(window_.moves, moves + 1);
    EXPECT_EQ(motion_->Questions(), 0);
    XMovePointer(160, 150);  // back in: one move, and for Qt the pointer never left
    XSyncServer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.last == QPoint(60, 50); }, 30000))
        << window_.last.x() << "," << window_.last.y();
    EXPECT_EQ(window_.enters, 1);
    EXPECT_EQ(window_.leaves, 0);
}

TEST_F(QuietPartTest, LeavingAndEnteringThroughTheQuietPartAreTheWindowsOwn) {
    ASSERT_TRUE(motion_->Active());
    XMovePointer(150, 150);
    XSyncServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.enters == 1; }, 30000));
    XMovePointer(5, 5);
    XSyncServer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.leaves == 1; }, 30000)) << window_.leaves;
    XMovePointer(120, 110);
    XSyncServer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.enters == 2 && window_.last == QPoint(20, 10); }, 30000))
        << window_.enters << " " << window_.last.x() << "," << window_.last.y();
}

TEST_F(QuietPartTest, ClicksAndDragsInTheQuietPartReachTheWindow) {
    ASSERT_TRUE(motion_->Active());
    XClick(130, 140);
    XSyncServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.presses == 1; }, 30000));
    EXPECT_EQ(window_.pressedAt, QPoint(30, 40));
    XButton(true);
    for (int i = 1; i <= 40; ++i) XMovePointer(130 + i, 140 + i);  // out of the quiet part on the way
    XSyncServer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.last == QPoint(70, 80); }, 30000))
        << window_.last.x() << "," << window_.last.y();
    EXPECT_GT(window_.dragMoves, 0);
    XButton(false);
}

}  // namespace
