// The frog window through a desktop session on a private Xvfb: what it shows after a window that lay over
// it goes, the popup's place right after a drag the window manager ran, the boxes of the program above the
// always-on-top frog, the end through the closing path. Every wait is for the state itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include "mainwnd/quendrik_dlg.h"
#include "platform/message_box.h"
#include "platform/qt_message_box.h"
#include "popup/data_popup.h"
#include "settings/settings_catalogue.h"
#include "tests/mainwnd/fake_art.h"
#include "tests/support/x_display.h"

namespace {

using namespace plimbo_test;

constexpr int kLong = 60000;  // only a failure waits this long

std::string OneCity() {
    return "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@Nebel@ artID=@4@ t\xB0"
           "C=@22@ t\xB0"
           "F=@72@ "
           "vd=@17.08.2000@</Dedaro>\r\n";
}

class FrogSession : public testing::Test {
protected:
    void SetUp() override {
        mainwnd_test::InstallFakeArt();
        settings::WriteInt(settings::kLanguage, 1);
        settings::WriteFlag(settings::kDontConnect2Net, true);
        settings::WriteInt(settings::kDefaultCity, 182);
        settings::WriteInt(settings::kWndX, 300);
        settings::WriteInt(settings::kWndY, 200);
        CCachedDataFile cache;
        ASSERT_TRUE(cache.WriteText(OneCity(), 1));
    }
    void TearDown() override { platform::ClearResourcesForTesting(); }

    static CQuendrikDlg::Options Options() {
        CQuendrikDlg::Options options;
        options.animation.timeScale = 0.01;
        return options;
    }
    static bool ShowAndWait(QWidget& window) {
        window.show();
        const bool exposed = QTest::qWaitForWindowExposed(&window, kLong);
        XSyncServer();
        return exposed;
    }
};

// The part of `shown` (what the server shows) that differs from `frame` inside `area`.
int DifferingPixels(const QImage& shown, const QImage& frame, const QRect& area) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            differing += (shown.pixel(x, y) & 0xffffff) != (frame.pixel(x, y) & 0xffffff);
        }
    }
    return differing;
}

// A window over the frog while the thermometer changes to Fahrenheit: once it goes, the frog shows the
// current frame, not what Qt's backing store held from before.
TEST_F(FrogSession, WhatAWindowUncoversShowsTheCurrentFrame) {
    CQuendrikDlg frog(nullptr, Options());
    ASSERT_TRUE(ShowAndWait(frog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frog.m_bHaveData && frog.Schedule().RegionId() != 0; }, kLong));
    const QRect area(0, 20, 186, 250);  // inside the fake outline (rows 11 ... 328), above the buttons
    int differing = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            differing = DifferingPixels(XWindowImage(frog.winId()),
                                        frog.Canvas().convertToFormat(QImage::Format_RGB32), area);
            return differing == 0;
        },
        kLong))
        << "the first frame never reached the screen: " << differing;

    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint);
    cover.setGeometry(QRect(frog.geometry().topLeft(), frog.size()));
    cover.setAutoFillBackground(true);
    ASSERT_TRUE(ShowAndWait(cover));
    const QImage before = frog.Canvas().copy();
    settings::WriteFlag(settings::kCelsius, false);
    frog.ShowCityData(-1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frog.Canvas() != before; }, kLong))
        << "the thermometer did not change";
    cover.hide();
    XSyncServer();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            differing = DifferingPixels(XWindowImage(frog.winId()),
                                        frog.Canvas().convertToFormat(QImage::Format_RGB32), area);
            return differing == 0;
        },
        kLong))
        << differing << " pixels show an older frame";
}

// A drag the window manager runs, then the pointer over the frog: the popup stands beside the frog where
// the server has it.
TEST_F(FrogSession, RightAfterADragThePopupStandsBesideTheFrog) {
    WindowManager openbox;
    if (!openbox.Running()) GTEST_SKIP() << "openbox is not available";
    CQuendrikDlg frog(nullptr, Options());
    ASSERT_TRUE(ShowAndWait(frog));
    ASSERT_TRUE(frog.m_bHaveData);
    const unsigned long xid = frog.winId();
    const QPoint start = XRootPosition(xid);
    const QPoint press = start + QPoint(90, 200);
    XMovePointer(press.x(), press.y());
    XButton(true);
    // The window manager takes over a little after the press; until the frog moves the pointer goes to and
    // fro by a pixel, then on in steps, each waited for.
    int i = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            XMovePointer(press.x() + i++ % 2, press.y());
            return XRootPosition(xid) != start;
        },
        kLong))
        << "the window manager did not take the drag";
    QPoint at = press;
    for (int step = 1; step <= 30; ++step) {
        const QPoint before = XRootPosition(xid);
        at = press + QPoint(step * 10, step * 5);
        XMovePointer(at.x(), at.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return XRootPosition(xid) != before; }, kLong)) << "step " << step;
    }
    XButton(false);
    XSyncServer();
    // Over the frog again at once: the pointer moves a little on the frog.
    XMovePointer(at.x() - 5, at.y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frog.Popup()->isVisible(); }, kLong)) << "no popup";
    const QPoint frogAt = XRootPosition(xid);
    QPoint popupAt;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            popupAt = XRootPosition(frog.Popup()->winId());
            return popupAt == frogAt + QPoint(213 - 30, 333 - 91 - 75);
        },
        kLong))
        << "popup at " << popupAt.x() << "," << popupAt.y() << ", frog at " << frogAt.x() << ","
        << frogAt.y();
}

// A box without an owner (as the link opener's) while a modal dialog is open over the frog: it belongs to
// that dialog, stays on top and is centred on it, so the dialog's OK is reachable again once it is closed.
TEST_F(FrogSession, ABoxWithoutAnOwnerBelongsToTheModalDialogAndStaysOnTop) {
    CQuendrikDlg frog(nullptr, Options());
    ASSERT_TRUE(ShowAndWait(frog));
    QDialog about(&frog);
    about.resize(300, 200);
    about.setModal(true);
    ASSERT_TRUE(ShowAndWait(about));
    QWidget* owner = nullptr;
    bool onTop = false;
    QRect boxGeometry;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([&] { return QApplication::activeModalWidget() != &about; }, kLong)) return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            owner = box->parentWidget();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (!QTest::qWaitForWindowExposed(box, kLong)) return;
            boxGeometry = box->frameGeometry();
            box->accept();
        }
    });
    platform::QtMessageBoxService service;
    service.Show(nullptr,
                 {QStringLiteral("Can't open link:\n\nThe file was not found."), QStringLiteral("Plimbo")});
    EXPECT_EQ(owner, &about);
    EXPECT_TRUE(onTop);
    EXPECT_LE((boxGeometry.center() - about.frameGeometry().center()).manhattanLength(), 4)
        << boxGeometry.x() << "," << boxGeometry.y() << " " << boxGeometry.width() << "x"
        << boxGeometry.height() << " about " << about.frameGeometry().x() << "," << about.frameGeometry().y();
}

// SIGTERM's way in: the end of the session closes an open dialog and then the frog, which stores where it
// stands.
TEST_F(FrogSession, EndSessionClosesTheOpenDialogsAndStoresThePosition) {
    CQuendrikDlg frog(nullptr, Options());
    bool nestedEnded = false;
    QTimer::singleShot(0, [&] {
        if (QTest::qWaitForWindowExposed(&frog, kLong)) frog.move(420, 260);
        QDialog nested(&frog);
        QTimer::singleShot(0, &frog, [&] { frog.EndSession(); });
        nested.exec();
        nestedEnded = true;
    });
    frog.DoModal();
    EXPECT_TRUE(nestedEnded);
    EXPECT_FALSE(frog.isVisible());
    EXPECT_EQ(settings::ReadInt(settings::kWndX), frog.frameGeometry().x());
    EXPECT_EQ(settings::ReadInt(settings::kWndY), frog.frameGeometry().y());
    EXPECT_NE(settings::ReadInt(settings::kWndX), 300);
}

}  // namespace
