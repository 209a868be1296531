// The frog window on a real X server: the shape the server keeps, clicks falling through outside it, the
// hover popup, dragging with and without a window manager, the context menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include "mainwnd/quendrik_dlg.h"
#include "platform/message_box.h"
#include "platform/region_data.h"
#include "platform/resources.h"
#include "popup/data_popup.h"
#include "settings/settings_catalogue.h"
#include "tests/mainwnd/fake_art.h"
#include "tests/support/x_display.h"

namespace {

using namespace plimbo_test;

std::string OneCity() {
    return "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@Nebel@ artID=@4@ t\xB0"
           "C=@8@ t\xB0"
           "F=@46@ "
           "vd=@17.08.2000@</Dedaro>\r\n";
}

// A plain window that records the clicks it gets.
class ClickRecorder : public QWidget {
public:
    // Without a frame the widget fills its whole geometry, so screen positions need no correction
    // for borders.
    ClickRecorder() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Counts the button presses that reach a widget.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

class FrogOnDesktop : public testing::Test {
protected:
    void SetUp() override {
        mainwnd_test::InstallFakeArt();
        // The no-weather and fog outlines: the jar from row 99 down, with a notch cut into its left side.
        QRegion outline = QRegion(0, 99, 186, 230) - QRegion(0, 150, 20, 40);
        // Must follow InstallFakeArt(), which gives every scene the same plain region and would
        // overwrite these two.
        for (int id : {114, 123}) {
            platform::SetResourceForTesting(platform::ResourceKind::Region, QString::number(id),
                                            platform::WriteRegionData(platform::FromQRegion(outline)));
        }
        expectedShape_ = outline;
        settings::WriteInt(settings::kLanguage, 1);
        settings::WriteFlag(settings::kDontConnect2Net, true);
        // The start position (200, 150) is the origin for the pointer positions below, written as
        // 200 + x and 150 + y with x and y inside the frog.
        settings::WriteInt(settings::kWndX, 200);
        settings::WriteInt(settings::kWndY, 150);
    }
    void TearDown() override { platform::ClearResourcesForTesting(); }

    static CQuendrikDlg::Options Options() {
        CQuendrikDlg::Options options;
        options.animation.timeScale = 0.01;
        return options;
    }

    // Exposure alone does not prove that the server has handled every request, so this also
    // synchronises with it and lets the replies be processed.
    static void ShowAndWait(QWidget& window) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
        XSyncServer();
        QTest::qWait(50);
    }

    QRegion expectedShape_;
    platform::ScriptedMessageBoxes boxes_;
};

// A QRegion has one normal form, so the union compares equal however the server cuts the shape
// into rectangles.
QRegion RegionOf(const std::vector<QRect>& rects) {
    QRegion region;
    for (const QRect& r : rects) region += r;
    return region;
}

TEST_F(FrogOnDesktop, TheServerKeepsTheOutlineOfTheFrameOnShow) {
    CQuendrikDlg frog(nullptr, Options());
    ShowAndWait(frog);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 35);
    QRegion shape;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shape = RegionOf(XShapeRectangles(frog.winId()));
            return shape == expectedShape_;
        },
        3000))
        << "shape bounds " << shape.boundingRect().x() << "," << shape.boundingRect().y() << " "
        << shape.boundingRect().width() << "x" << shape.boundingRect().height();
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(FrogOnDesktop, ClicksOutsideTheOutlineReachTheWindowBelow) {
    ClickRecorder below;
    below.setGeometry(200, 150, 186, 333);
    ShowAndWait(below);
    CQuendrikDlg frog(nullptr, Options());
    ShowAndWait(frog);
    frog.raise();
    ASSERT_EQ(frog.geometry().topLeft(), QPoint(200, 150));

    XClick(200 + 90, 150 + 40);  // above row 99: not part of the outline
    EXPECT_TRUE(QTest::qWaitFor([&] { return below.presses == 1; }, 3000));
    XClick(200 + 5, 150 + 160);  // in the notch
    EXPECT_TRUE(QTest::qWaitFor([&] { return below.presses == 2; }, 3000));
    // On the jar: the frog's own. The server hands a press to one window only: once the frog has it, the
    // window below cannot get it any more.
    PressCounter frogPresses;
    frog.installEventFilter(&frogPresses);
    XClick(200 + 90, 150 + 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frogPresses.presses == 1; }, 30000));
    EXPECT_EQ(below.presses, 2);
    XButton(false);
}

TEST_F(FrogOnDesktop, HoveringOverTheFrogShowsThePopupBesideItAndLeavingHidesIt) {
    CCachedDataFile cache;
    // Written before the frog is created, because it reads the cache while starting and the popup
    // needs data to show.
    ASSERT_TRUE(cache.WriteText(OneCity(), 1));
    CQuendrikDlg frog(nullptr, Options());
    ASSERT_TRUE(frog.m_bHaveData);
    ShowAndWait(frog);
    XMovePointer(200 + 90, 150 + 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frog.Popup()->isVisible(); }, 3000));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frog.Popup(), 3000));
    // The popup pictures measure 213 by 91. The sums give (383, 317), which overlaps the frog's
    // right side.
    EXPECT_EQ(frog.Popup()->geometry().topLeft(), QPoint(200 + 213 - 30, 150 + 333 - 91 - 75));
    XMovePointer(900, 900);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frog.Popup()->isVisible(); }, 3000));
}

// The font files and fontconfig's caches that this process has mapped.
QStringList MappedFontFiles() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("cannot read /proc/self/maps")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
        const bool font = path.endsWith(".ttf") || path.endsWith(".otf") || path.endsWith(".pfb") ||
                          path.contains(QStringLiteral("/fontconfig/"));
        if (line.contains('/') && font && !found.contains(path)) found.append(path);
    }
    return found;
}

// The thermometer's reading comes from its glyph atlas: a frog nobody hovered has loaded no font (the
// fontconfig library is mapped with Qt, but neither its configuration caches nor a font file). The popup
// loads them when it first shows.
TEST_F(FrogOnDesktop, NoFontIsLoadedBeforeTheFirstHover) {
    // A task-bar icon: setting it is the last of the start-up steps after the first paint.
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && icon.save(&buffer, "PNG"));
    platform::SetResourceForTesting(platform::ResourceKind::Icon, "128", png);
    CCachedDataFile cache;
    ASSERT_TRUE(cache.WriteText(OneCity(), 1));
    CQuendrikDlg frog(nullptr, Options());
    ASSERT_TRUE(frog.m_bHaveData);
    ShowAndWait(frog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frog.Stage().Thermometer().HasTemperature(); }, 30000));
    EXPECT_TRUE(frog.Stage().Thermometer().TextsFromAtlas());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frog.windowIcon().isNull(); }, 30000));
    EXPECT_EQ(MappedFontFiles(), QStringList());

    XMovePointer(200 + 90, 150 + 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frog.Popup()->isVisible(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !MappedFontFiles().isEmpty(); }, 30000));
    XMovePointer(900, 900);
}

TEST_F(FrogOnDesktop, DraggingMovesTheFrogWithoutAWindowManagerAndThePositionSurvivesARestart) {
    {
        // The inner block destroys the first frog before the second one is created, as a restart
        // would.
        CQuendrikDlg frog(nullptr, Options());
        ShowAndWait(frog);
        XMovePointer(200 + 90, 150 + 200);
        QTest::qWait(50);
        XButton(true);
        for (int step = 1; step <= 10; ++step) {
            // Ten steps of (10, 5) add up to (100, 50), which takes the frog from (200, 150) to
            // (300, 200). The pauses let it handle the motions one by one instead of as a single
            // jump.
            XMovePointer(200 + 90 + step * 10, 150 + 200 + step * 5);
            QTest::qWait(20);
        }
        XButton(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return frog.geometry().topLeft() == QPoint(300, 200); }, 3000))
            << frog.geometry().x() << "," << frog.geometry().y();
        frog.OnCommand(CQuendrikDlg::kCmdCancel);
    }
    CQuendrikDlg again(nullptr, Options());
    ShowAndWait(again);
    EXPECT_EQ(again.geometry().topLeft(), QPoint(300, 200));
}

TEST_F(FrogOnDesktop, DraggingMovesTheFrogWithAWindowManager) {
    WindowManager openbox;
    if (!openbox.Running()) GTEST_SKIP() << "openbox is not available";
    CQuendrikDlg frog(nullptr, Options());
    ShowAndWait(frog);
    const QPoint before = frog.frameGeometry().topLeft();
    XMovePointer(before.x() + 90, before.y() + 200);
    QTest::qWait(100);
    XButton(true);
    for (int step = 1; step <= 20; ++step) {
        XMovePointer(before.x() + 90 + step * 6, before.y() + 200 + step * 3);
        QTest::qWait(20);
    }
    XButton(false);
    // The window manager takes the move over once it has our request, a motion event or so after the press.
    const auto movedWithThePointer = [&] {
        const QPoint moved = frog.frameGeometry().topLeft() - before;
        return std::abs(moved.x() - 120) <= 12 && std::abs(moved.y() - 60) <= 6;
    };
    EXPECT_TRUE(QTest::qWaitFor(movedWithThePointer, 3000))
        << frog.frameGeometry().x() << "," << frog.frameGeometry().y() << " from " << before.x() << ","
        << before.y();
}

TEST_F(FrogOnDesktop, ThePictureButtonsShowTheirTipsThoughTheFrogIsNotTheActiveWindow) {
    CQuendrikDlg frog(nullptr, Options());
    ShowAndWait(frog);
    // Two moves are needed: the first enters the button, the second is a motion within it, which
    // starts Qt's tooltip delay.
    XMovePointer(200 + 48, 150 + 310);
    QTest::qWait(30);
    XMovePointer(200 + 50, 150 + 312);
    // Qt normally shows tooltips only in active windows, so without this condition the test would
    // not prove the exception made for the frog.
    ASSERT_FALSE(frog.isActiveWindow());  // no window manager hands it the focus
    // The limit leaves room for Qt's usual delay of about 0.7 seconds.
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1500));
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("Städtewetter"));
}

TEST_F(FrogOnDesktop, RightClickOpensTheMenuWithItsItemsAndStates) {
    CQuendrikDlg frog(nullptr, Options());
    ShowAndWait(frog);
    QMenu* shown = nullptr;
    int items = 0;
    bool cityEnabled = true, topChecked = false;
    // The menu runs its own event loop inside the frog's press handler: looked at from there, once it shows.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || shown) return;
        shown = menu;
        items = static_cast<int>(menu->actions().size());
        cityEnabled = menu->actions()[3]->isEnabled();
        topChecked = menu->actions()[5]->isChecked();
        menu->close();
    });
    watch.start();
    XClick(200 + 90, 150 + 200, 3);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shown != nullptr && !QApplication::activePopupWidget(); }, 30000));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(items, 9);
    EXPECT_FALSE(cityEnabled);
    EXPECT_TRUE(topChecked);
}

}  // namespace
