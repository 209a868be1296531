#include "platform/picture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <cstdlib>

#include "tests/scene/test_pictures.h"

namespace {

using scene_test::JpegOf;
using scene_test::Near;
using scene_test::SolidJpeg;

class PictureTest : public testing::Test {
protected:
    // Resources registered by one test would otherwise still be found by the next.
    void TearDown() override { platform::ClearResourcesForTesting(); }
};

TEST_F(PictureTest, DecodesStraightIntoOpaqueRgb32) {
    platform::Picture picture;
    ASSERT_TRUE(picture.Decode(SolidJpeg(QSize(120, 143), QColor(200, 40, 90))));
    EXPECT_EQ(picture.Image().format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.Rect(), QRect(0, 0, 120, 143));
    // Both extreme corners and an inner point; (119, 142) is the last pixel of a 120 by 143
    // picture.
    for (QPoint p : {QPoint(0, 0), QPoint(119, 142), QPoint(60, 70)}) {
        const QRgb pixel = picture.Image().pixel(p);
        EXPECT_TRUE(Near(pixel, QColor(200, 40, 90))) << std::hex << pixel;
        EXPECT_EQ(qAlpha(pixel), 255);
    }
}

TEST_F(PictureTest, GreyPicturesBecomeGreyRgb) {
    // The source has one 8-bit channel, yet the result must have the same RGB32 layout as a colour
    // picture.
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(QColor(120, 120, 120));
    platform::Picture picture;
    ASSERT_TRUE(picture.Decode(JpegOf(grey)));
    EXPECT_EQ(picture.Image().format(), QImage::Format_RGB32);
    EXPECT_TRUE(Near(picture.Image().pixel(20, 15), QColor(120, 120, 120)));
}

TEST_F(PictureTest, WhatCannotBeDecodedGivesAnEmptyPictureAndAReason) {
    const QByteArray jpeg = SolidJpeg(QSize(64, 64), Qt::red);
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    // The cases fail at different depths: no data, data of another kind, and JPEG data that stops
    // or goes wrong early. The last one passes its length of 6 explicitly because the literal
    // contains a zero byte, where a plain string conversion would stop.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"nothing", QByteArray()},
        {"text", QByteArray("this is not a picture")},
        {"a PNG", pngBytes},
        {"the start marker alone", jpeg.left(2)},
        {"the header cut short", jpeg.left(100)},
        {"a wrong marker after the start", QByteArray("\xFF\xD8\xFF\x01\x00\x10", 6) + QByteArray(64, '\0')},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(platform::DecodeJpeg(c.bytes, &error).isNull()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        platform::Picture picture;
        // A good picture goes in first; otherwise the null check below would hold without anything
        // having been cleared.
        picture.Decode(SolidJpeg(QSize(4, 4), Qt::green));
        EXPECT_FALSE(picture.Decode(c.bytes)) << c.what;
        EXPECT_TRUE(picture.IsNull()) << c.what;  // the earlier picture is gone too
    }
}

// Every prefix of a real JPEG: libjpeg gives up (error) or fills the rest (warning); neither may crash or
// leak, which the sanitizer build checks.
TEST_F(PictureTest, EveryTruncationOfAPictureIsSurvived) {
    QImage image(48, 40, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The first two channels reach only 235 and 234, but x * y goes up to 1833 and has to be
        // wrapped.
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 5, y * 6, (x * y) % 256));
    }
    const QByteArray jpeg = JpegOf(image, 80);
    // The length grows by 3 bytes from zero, so cuts fall in the headers as well as in the coded
    // data.
    for (qsizetype n = 0; n < jpeg.size(); n += 3) {
        const QImage decoded = platform::DecodeJpeg(jpeg.left(n));
        if (!decoded.isNull()) {
            // A picture that survives the cut keeps the full size; it is never returned smaller.
            EXPECT_EQ(decoded.size(), image.size()) << n;
        }
    }
}

TEST_F(PictureTest, LoadsPictureResources) {
    scene_test::SetPicture(153, QSize(186, 330), Qt::yellow);
    platform::SetResourceForTesting(platform::ResourceKind::Picture, "154", "garbage");
    platform::Picture picture;
    EXPECT_TRUE(picture.LoadResource(153));
    EXPECT_EQ(picture.Rect(), QRect(0, 0, 186, 330));
    // The object still holds picture 153 here, so this failure also has to empty it. The number
    // after it has no resource registered by this test.
    EXPECT_FALSE(picture.LoadResource(154));
    EXPECT_TRUE(picture.IsNull());
    EXPECT_FALSE(picture.LoadResource(99999));
}

// The image target copies rows itself; the painter target goes through Qt. Both must land the same pixels
// in the same place, clipped at every edge.
TEST_F(PictureTest, DrawingWholeAndInPartsLandsTheSamePixelsOnBothTargets) {
    QImage source(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y) {
        // Red reaches 232 and green 228, so neither wraps and neighbouring source pixels differ,
        // which makes a copy that is off by one visible.
        for (int x = 0; x < 30; ++x) source.setPixel(x, y, qRgb(x * 8, y * 12, 77));
    }
    platform::Picture picture;
    ASSERT_TRUE(picture.Decode(JpegOf(source, 100)));

    // The target is 50 by 40. Drawn at (-10, -5), the 30 by 20 picture loses 10 columns and 5
    // rows, leaving 20 by 15 at the origin. A part starting at (-5, -5) has only its last 5 by 5
    // pixels inside the picture; they keep their offset and land at (15, 15), not at (10, 10).
    const struct {
        const char* what;
        QPoint at;
        QRect part;  // null: whole
        QRect expected;
    } cases[] = {
        {"whole, inside", QPoint(5, 6), QRect(), QRect(5, 6, 30, 20)},
        {"whole, over the left and top edges", QPoint(-10, -5), QRect(), QRect(0, 0, 20, 15)},
        {"whole, over the right and bottom edges", QPoint(40, 30), QRect(), QRect(40, 30, 10, 10)},
        {"whole, outside", QPoint(60, 0), QRect(), QRect()},
        {"a part", QPoint(1, 2), QRect(4, 3, 10, 8), QRect(1, 2, 10, 8)},
        {"a part larger than the picture", QPoint(0, 0), QRect(0, 0, 186, 280), QRect(0, 0, 30, 20)},
        {"a part beginning outside the picture", QPoint(10, 10), QRect(-5, -5, 10, 10), QRect(15, 15, 5, 5)},
    };
    for (const auto& c : cases) {
        QImage direct(50, 40, QImage::Format_RGB32);
        direct.fill(Qt::black);
        // Both targets start out identical, so comparing them whole also catches a write outside
        // the expected rectangle.
        QImage painted = direct.copy();
        const QRect written =
            c.part.isNull() ? picture.Draw(direct, c.at) : picture.DrawPart(direct, c.at, c.part);
        {
            // The enclosing block ends the painter before the image is compared.
            QPainter painter(&painted);
            c.part.isNull() ? picture.Draw(painter, c.at) : picture.DrawPart(painter, c.at, c.part);
        }
        EXPECT_EQ(written, c.expected) << c.what;
        EXPECT_EQ(direct, painted) << c.what;
        if (!c.expected.isEmpty()) {
            const QPoint origin = c.part.isNull() ? QPoint(0, 0) : c.part.topLeft();
            // The step from the requested position to the first written pixel is the same in the
            // picture. For the part beginning outside, (-5, -5) + ((15, 15) - (10, 10)) gives (0,
            // 0).
            const QPoint from = origin + (c.expected.topLeft() - c.at);
            EXPECT_EQ(direct.pixel(c.expected.topLeft()), picture.Image().pixel(from)) << c.what;
        }
    }
}

TEST_F(PictureTest, AnEmptyPictureDrawsNothing) {
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(Qt::white);
    const QImage before = target.copy();
    platform::Picture empty;
    EXPECT_TRUE(empty.Draw(target, QPoint(0, 0)).isEmpty());
    EXPECT_TRUE(empty.DrawPart(target, QPoint(0, 0), QRect(0, 0, 5, 5)).isEmpty());
    EXPECT_EQ(target, before);
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty array, which the caller's assertion reports by name.
QByteArray BuiltResource(const char* name) {
    QFile file(QStringLiteral(PLIMBO_BUILD_RES_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A loaded plugin is a shared library mapped into the process, so its path appears in this
// listing.
bool ImagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/plugins/imageformats/");
}

// Decodes each of the artwork's formats, and broken or other bytes, with the checks of what comes out.
void DecodeTheArtworksFormats() {
    struct Case {
        const char* file;
        QSize size;
    };
    for (const Case& c : {Case{"128.png", QSize(128, 128)}, Case{"OKU.bmp", QSize(18, 20)},
                          Case{"317.bmp", QSize()}, Case{"181.jpg", QSize()}}) {
        const QByteArray bytes = BuiltResource(c.file);
        ASSERT_FALSE(bytes.isEmpty()) << c.file;
        const QImage image = platform::DecodeResourceImage(bytes);
        EXPECT_FALSE(image.isNull()) << c.file;
        if (c.size.isValid()) {
            EXPECT_EQ(image.size(), c.size) << c.file;
        }
        // Broken bytes of a known format give no picture either.
        EXPECT_TRUE(platform::DecodeResourceImage(bytes.left(12)).isNull()) << c.file;
    }
    for (const QByteArray& other :
         {QByteArray("GIF89a\x01\x00\x01\x00", 10), QByteArray("<svg/>"), QByteArray()})
        EXPECT_TRUE(platform::DecodeResourceImage(other).isNull());
}

// The icon and the buttons' bitmaps are read while the frog starts: asking Qt's image plugins first would
// load all of them (and Qt Svg) into every frog.
TEST(DecodeResourceImage, ReadsTheArtworksFormatsWithoutLoadingImagePlugins) {
    DecodeTheArtworksFormats();
    // Which plugins are loaded belongs to the whole process, and earlier tests of this program load Qt's
    // JPEG plugin: the plugins are looked at in a fresh run of this program that only decodes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DecodeTheArtworksFormats();
            std::_Exit(ImagePluginLoaded() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
