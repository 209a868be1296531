#include "platform/x11_blit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "tests/support/x_display.h"

namespace {

// A frog-sized window that paints itself grey, the way Qt would show it before any blit.
class GreyWindow : public QWidget {
public:
    GreyWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setFixedSize(186, 333);
        // The paint event fills the whole rectangle, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x80, 0x80, 0x80)); }
};

// Colours depend on both coordinates, so a shifted or skewed copy does not match. At (10, 60) red
// is 70, green is 300 % 256 = 44 and blue is 10 ^ 60 = 54.
QImage Pattern(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256));
    }
    return image;
}

class X11BlitTest : public testing::Test {
protected:
    void SetUp() override {
        window_.move(40, 30);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // Qt's grey is on the screen (its corners and middle), before anything is blitted over it.
        const QRgb grey = qRgb(0x80, 0x80, 0x80);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage shown = Shown();
                return shown.size() == window_.size() && shown.pixel(0, 0) == grey &&
                       shown.pixel(185, 332) == grey && shown.pixel(93, 166) == grey;
            },
            30000));
    }

    // What the window shows once the X server has handled everything sent on the connection that drew (Qt's,
    // which the blit shares), not only on the tests' own.
    QImage Shown() {
        plimbo_test::XSyncApplication();
        return plimbo_test::XWindowImage(window_.winId());
    }

    GreyWindow window_;
    platform::X11Blit blit_;
};

TEST_F(X11BlitTest, PutsExactlyThePartIntoTheWindow) {
    const QImage canvas = Pattern(window_.size());
    // A narrow part (gathered row by row), then whole rows (sent as they lie).
    for (const QRect& part : {QRect(26, 111, 120, 143), QRect(0, 300, 186, 20)}) {
        ASSERT_TRUE(blit_.Put(&window_, canvas, part));
        const QImage shown = Shown();
        ASSERT_EQ(shown.size(), canvas.size());
        for (int y = 0; y < shown.height(); y += 3) {
            for (int x = 0; x < shown.width(); x += 3) {
                const QPoint p(x, y);
                // The first part stays on show during the second round, so its area is exempt from
                // the grey check.
                if (part.contains(p)) {
                    ASSERT_EQ(shown.pixel(p), canvas.pixel(p)) << x << "," << y;
                } else if (!QRect(26, 111, 120, 143).contains(p)) {
                    ASSERT_EQ(shown.pixel(p), qRgb(0x80, 0x80, 0x80)) << x << "," << y;
                }
            }
        }
    }
    // A part reaching out of the image is cut to it.
    EXPECT_TRUE(blit_.Put(&window_, canvas, QRect(150, 320, 100, 100)));
    // From (150, 320) only 36 by 13 pixels remain inside the image; this is the last of them.
    EXPECT_EQ(Shown().pixel(185, 332), canvas.pixel(185, 332));
}

TEST_F(X11BlitTest, RefusesWhatItCannotPutAsItIs) {
    const QImage canvas = Pattern(window_.size());
    EXPECT_FALSE(blit_.Put(&window_, canvas.convertToFormat(QImage::Format_ARGB32), QRect(0, 0, 10, 10)));
    EXPECT_FALSE(blit_.Put(&window_, Pattern(QSize(100, 100)), QRect(0, 0, 10, 10)));
    EXPECT_FALSE(blit_.Put(nullptr, canvas, QRect(0, 0, 10, 10)));
    QWidget child(&window_);
    // The child has the image's size, so a size mismatch cannot be what refuses it.
    child.setGeometry(0, 0, 186, 333);
    EXPECT_FALSE(blit_.Put(&child, canvas, QRect(0, 0, 10, 10)));
    window_.hide();
    EXPECT_FALSE(blit_.Put(&window_, canvas, QRect(0, 0, 10, 10)));
}

}  // namespace
