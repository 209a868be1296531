// The frog on a screen scaled by 2 (QT_SCALE_FACTOR=2, set for this program): window, outline, hit areas and
// popup scale together; the outline stays exact.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QWindow>

#include "mainwnd/quendrik_dlg.h"
#include "mainwnd/window_shape.h"
#include "platform/message_box.h"
#include "platform/region_data.h"
#include "platform/resources.h"
#include "popup/data_popup.h"
#include "settings/settings_catalogue.h"
#include "tests/mainwnd/fake_art.h"
#include "tests/support/x_display.h"

namespace {

using namespace plimbo_test;

TEST(FrogScaled, WindowOutlineAndPopupScaleTogether) {
    mainwnd_test::InstallFakeArt();
    const QRegion outline = QRegion(0, 99, 186, 230) - QRegion(0, 150, 20, 40);
    platform::SetResourceForTesting(platform::ResourceKind::Region, "114",
                                    platform::WriteRegionData(platform::FromQRegion(outline)));
    settings::WriteFlag(settings::kDontConnect2Net, true);
    settings::WriteInt(settings::kWndX, 100);
    settings::WriteInt(settings::kWndY, 50);
    platform::ScriptedMessageBoxes boxes;
    CQuendrikDlg::Options options;
    options.animation.timeScale = 0.01;
    CQuendrikDlg frog(nullptr, options);
    frog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frog, 5000));
    ASSERT_DOUBLE_EQ(frog.windowHandle()->devicePixelRatio(), 2.0);

    // Logical size as ever; twice that on the screen, and the outline exactly twice the region.
    EXPECT_EQ(frog.size(), QSize(186, 333));
    QRegion expected;
    for (const QRect& r : outline) expected += QRect(r.x() * 2, r.y() * 2, r.width() * 2, r.height() * 2);
    QRegion shape;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shape = QRegion();
            for (const QRect& r : XShapeRectangles(frog.winId())) shape += r;
            return shape == expected;
        },
        3000))
        << shape.boundingRect().width() << "x" << shape.boundingRect().height();

    // Hit tests work in the window's own (logical) coordinates.
    EXPECT_TRUE(IsOnFrog(&frog, QPoint(90, 200)));
    EXPECT_FALSE(IsOnFrog(&frog, QPoint(5, 160)));
    EXPECT_TRUE(IsOnLinkArea(QPoint(100, 300)));
    EXPECT_EQ(frog.Popup()->size(), QSize(213, 91));
}

}  // namespace
