#include "citywx/work_progress_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <memory>

#include "settings/settings_catalogue.h"

namespace {

// One step of 200 is 0.5 %, cut to 0, so the caption stays bare; the second step makes 1 %. The
// loop adds the other 198 steps to reach 200.
TEST(WorkProgressWnd, CaptionShowsTheWholePercentOnceItChanges) {
    CWorkProgressWnd progress(nullptr, "Fill");
    progress.SetRange(0, 200, 1);
    EXPECT_TRUE(progress.isVisible());
    progress.Step();
    EXPECT_EQ(progress.windowTitle(), "Fill");  // 0 %
    progress.Step();
    EXPECT_EQ(progress.windowTitle(), "Fill [1%]");
    for (int i = 2; i < 200; ++i) progress.Step();
    EXPECT_EQ(progress.windowTitle(), "Fill [100%]");
    EXPECT_EQ(progress.BarPosition(), 200);
}

TEST(WorkProgressWnd, EmptyTitleAndEmptyRanges) {
    CWorkProgressWnd empty(nullptr, QString());
    empty.SetRange(0, 10, 1);
    empty.SetPosition(3);
    EXPECT_EQ(empty.windowTitle(), " [30%]");

    CWorkProgressWnd flat(nullptr, "Flat");
    flat.SetRange(5, 5, 1);
    for (int i = 0; i < 20; ++i) flat.Step();
    EXPECT_EQ(flat.windowTitle(), "Flat");

    struct Case {
        int position, lower, upper, percent;
    } cases[] = {{37, 0, 100, 37},
                 {1, 0, 200, 0},
                 {50, 10, 10, 0},
                 {5, 10, 0, 0},
                 // p * 100 would overflow 32 bits
                 {2000000000, 0, 2000000000, 100},
                 {150, 100, 200, 150}};
    for (const Case& c : cases) {
        EXPECT_EQ(CWorkProgressWnd::PercentOf(c.position, c.lower, c.upper), c.percent)
            << c.position << " in " << c.lower << ".." << c.upper;
    }
}

// Step returns the old position just as SetPosition does: it reports 20 and moves the bar by the
// step of 5 to 25. A position of 80 stops at the upper bound of 50.
TEST(WorkProgressWnd, SetPositionReturnsThePreviousBarPositionAndKeepsTheBarInRange) {
    CWorkProgressWnd progress(nullptr, "T");
    progress.SetRange(0, 50, 5);
    EXPECT_EQ(progress.SetPosition(20), 0);
    EXPECT_EQ(progress.Step(), 20);
    EXPECT_EQ(progress.BarPosition(), 25);
    EXPECT_EQ(progress.SetPosition(80), 25);
    EXPECT_EQ(progress.BarPosition(), 50);
}

TEST(WorkProgressWnd, MessageIsShownAsItIsAndCutTo511Characters) {
    CWorkProgressWnd progress(nullptr, "T");
    // The percent signs must not be taken as a format, nor the ampersand as a shortcut marker.
    progress.SetMessage("100% %s &done");
    EXPECT_EQ(progress.MessageText(), "100% %s &done");
    progress.SetMessage(QString(600, QLatin1Char('x')));
    EXPECT_EQ(progress.MessageText().size(), 511);
}

TEST(WorkProgressWnd, LayoutLeavesRoomForACancelButtonRightOfTheBar) {
    CWorkProgressWnd progress(nullptr, "T");
    // The client area, below the caption the window draws itself.
    const QWidget* client = progress.ClientArea();
    EXPECT_EQ(client->width(), 310);
    const QLabel* message = progress.findChild<QLabel*>("11");
    const QWidget* bar = progress.findChild<QWidget*>("12");
    ASSERT_TRUE(message && bar);
    EXPECT_EQ(message->parentWidget(), client);
    EXPECT_EQ(bar->parentWidget(), client);
    EXPECT_EQ(message->geometry().topLeft(), QPoint(10, 10));
    EXPECT_EQ(message->width(), 290);
    EXPECT_EQ(bar->x(), 10);
    EXPECT_LT(bar->geometry().right(), 300 - 40);
    EXPECT_LE(bar->geometry().bottom(), client->height() - 10);
    // The caption above it and a frame around both: the whole window.
    const QWidget* caption = progress.findChild<QWidget*>("caption");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->geometry().bottom() + 1, client->y());
    EXPECT_TRUE(progress.rect().contains(caption->geometry().united(client->geometry())));
}

class ProgressPumpTest : public testing::Test {
protected:
    void SetUp() override {
        owner_ = std::make_unique<QWidget>();
        owner_->resize(100, 100);
        owner_->show();
        progress_ = std::make_unique<CWorkProgressWnd>(owner_.get(), "Work");
        progress_->SetRange(0, 10, 1);
    }
    void PostEscape() {
        QCoreApplication::postEvent(owner_.get(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }

    std::unique_ptr<QWidget> owner_;
    // Declared after owner_ and therefore destroyed before it, so the owner outlives the window
    // that was given it.
    std::unique_ptr<CWorkProgressWnd> progress_;
};

TEST_F(ProgressPumpTest, EscapeWhilePumpingCancelsForGoodAndTheNextStepShowsTheWindowAgain) {
    progress_->Step();
    PostEscape();
    progress_->PumpPendingMessages(true);
    EXPECT_TRUE(progress_->IsCancelled());
    EXPECT_FALSE(progress_->isVisible());

    // Further pumping does nothing: an event posted now stays waiting.
    int delivered = 0;
    // The cancelled pump must leave this call in the queue; processEvents at the end delivers it,
    // which shows that it was held back and not lost.
    QTimer::singleShot(0, owner_.get(), [&] { ++delivered; });
    progress_->PumpPendingMessages(true);
    EXPECT_EQ(delivered, 0);

    // Stepping brings the window back but does not clear the cancelled state.
    progress_->Step();
    EXPECT_TRUE(progress_->isVisible());
    EXPECT_TRUE(progress_->IsCancelled());
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 1);
}

TEST_F(ProgressPumpTest, EscapeIsIgnoredWhenNotAskedForAndOtherEventsRun) {
    int delivered = 0;
    QTimer::singleShot(0, owner_.get(), [&] { ++delivered; });
    PostEscape();
    progress_->PumpPendingMessages(false);
    EXPECT_FALSE(progress_->IsCancelled());
    EXPECT_EQ(delivered, 1);
}

// A quit request met while pumping ends the application's loop once the work has returned to it; the work
// itself runs to its end.
TEST(WorkProgressWndQuit, QuitDuringTheWorkEndsTheMainLoopAfterIt) {
    int stepsDone = 0;
    bool quitSeen = false;
    // The work starts from within the application's loop, so a quit met by a pump inside it has an
    // outer loop to end.
    QTimer::singleShot(0, [&] {
        CWorkProgressWnd progress(nullptr, "Work");
        progress.SetRange(0, 5, 1);
        for (int i = 0; i < 5; ++i) {
            // Queued before the second step, so the pump of that same round meets the quit with
            // three more rounds to go.
            if (i == 1) QTimer::singleShot(0, [] { QCoreApplication::quit(); });
            progress.Step();
            progress.PumpPendingMessages(true);
            ++stepsDone;
        }
        quitSeen = progress.QuitRequested();
    });
    // Only a safety net should the quit get lost; the test never waits for it when all is well.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    safety.start(20000);
    // A quit ends the loop with code 0, while the safety timer would end it with 2, so the code
    // tells which of them did.
    const int code = QApplication::exec();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stepsDone, 5);
    EXPECT_TRUE(quitSeen);
}

TEST(WorkProgressWndPosition, RemembersWhereItStoodAndCentresWhenNothingUsableIsStored) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPoint firstPosition;
    {
        CWorkProgressWnd first(nullptr, "A");
        firstPosition = first.pos();
        EXPECT_EQ(firstPosition, QPoint(screen.left() + (screen.width() - first.width()) / 2,
                                        screen.top() + (screen.height() - first.height()) / 2));
        // The position is stored when the window goes out of scope, which is why each window here
        // has a block of its own.
        first.move(123, 45);
    }
    EXPECT_EQ(settings::ReadInt(settings::kProgressX), 123);
    EXPECT_EQ(settings::ReadInt(settings::kProgressY), 45);
    {
        CWorkProgressWnd second(nullptr, "B");
        EXPECT_EQ(second.pos(), QPoint(123, 45));
        // With remembering off, the move to 200 is not stored and the earlier 123 remains.
        second.SetRememberPosition(false);
        second.move(200, 200);
    }
    EXPECT_EQ(settings::ReadInt(settings::kProgressX), 123);

    // An x equal to the screen's width lies just past its right edge, so the stored place is
    // unusable and the window is centred again.
    settings::WriteInt(settings::kProgressX, screen.width());
    CWorkProgressWnd third(nullptr, "C");
    EXPECT_EQ(third.pos(), firstPosition);
}

TEST(WorkProgressWndPosition, ChoosePositionKeepsPlacesOnAnyScreen) {
    const QList<QRect> screens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    const QRect primary = screens[0];
    const QSize size(310, 90);
    const QPoint centred(485, 467);
    const QRect owner(100, 100, 200, 300);
    struct Case {
        int x, y;
        QPoint expected;
    } cases[] = {
        {-1, -1, centred},        {10, -1, centred},        {-1, 10, centred},
        {0, 0, {0, 0}},           {1279, 500, {1279, 500}},  // overlaps the first screen
        {2000, 500, {2000, 500}},                            // on the second screen
        {3200, 10, centred},                                 // on no screen
        {1500, 1100, centred},                               // below both screens
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CWorkProgressWnd::ChoosePosition(c.x, c.y, size, screens, primary, nullptr), c.expected)
            << c.x << "," << c.y;
    }
    EXPECT_EQ(CWorkProgressWnd::ChoosePosition(-1, -1, size, screens, primary, &owner), QPoint(45, 205));
}

}  // namespace
