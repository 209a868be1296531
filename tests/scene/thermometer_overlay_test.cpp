#include "scene/thermometer_overlay.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "settings/settings_catalogue.h"

namespace {

TEST(Thermometer, BarHeightsForCelsiusAndFahrenheitTexts) {
    const struct {
        bool celsius;
        const char* text;
        int bar;
    } cases[] = {
        {true, "0", 30},
        {true, "20", 45},
        {true, "40", 61},
        {true, "45", 61},
        {true, "-40", 0},
        {true, "-2", 28},
        {true, "abc", 30},   // no digits reads as 0 degrees
        {true, "12.9", 39},  // the integer part: 12
        {false, "32", 30},
        {false, "100", 59},
        {false, "0", 16},
        {false, "50", 38},
        {false, "212", 61},
        {false, "-40", 0},
        // Below -40 degrees C the bar stays empty (it used to grow again: -50 gave 7 pixels).
        {true, "-50", 0},
        {true, "-41", 0},
        {true, "-300", 0},
        {false, "-60", 0},
        // A real -1 degree gets its bar; "no temperature yet" is kept apart from it.
        {true, "-1", 29},
        {false, "-1", 16},
    };
    for (const auto& c : cases) {
        settings::WriteFlag(settings::kCelsius, c.celsius);
        CThermometerOverlay thermometer;
        thermometer.SetTemperature(c.text);
        EXPECT_EQ(thermometer.BarHeight(), c.bar) << c.text << (c.celsius ? " C" : " F");
        EXPECT_EQ(thermometer.ComputeBarHeight(), c.bar) << c.text;
        EXPECT_EQ(thermometer.UnitText(), c.celsius ? QStringLiteral("\u00B0C") : QStringLiteral("\u00B0F"));
        EXPECT_EQ(thermometer.ValueText(), c.text);
        EXPECT_TRUE(thermometer.HasTemperature());
    }
}

// Temperature() gives -1 before the first reading, which is also a valid reading, so only
// HasTemperature() tells the two apart. In the empty state the extent is empty and drawing returns
// true without touching a pixel.
TEST(Thermometer, NothingIsShownBeforeTheFirstTemperature) {
    CThermometerOverlay thermometer;
    EXPECT_FALSE(thermometer.HasTemperature());
    EXPECT_EQ(thermometer.Temperature(), -1);
    EXPECT_EQ(thermometer.ComputeBarHeight(), 0);
    EXPECT_TRUE(thermometer.Extent().isEmpty());
    QImage image(186, 333, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage before = image.copy();
    QPainter painter(&image);
    EXPECT_TRUE(thermometer.DrawThermometer(painter));
    // The painter has to let go of the image before its pixels are compared.
    painter.end();
    EXPECT_EQ(image, before);
}

// The reading from the glyph atlas looks as the text drawn with the font: the same boxes, and at most a few
// pixels of antialiasing apart. The canvas is drawn at one pixel a pixel at every screen scale (the window
// scales it), so this holds at scale 2 as well.
TEST(Thermometer, TheAtlasReadingMatchesTheTextDrawnWithTheFont) {
    const char* texts[] = {"-12", "0", "37", "-40", "+3", "21.5", "100", "-7", "88", "-45", "19\xB0"};
    for (const bool celsius : {true, false}) {
        settings::WriteFlag(settings::kCelsius, celsius);
        for (const char* text : texts) {
            QImage drawn[2];
            QRect extent[2];
            for (const bool atlas : {true, false}) {
                CThermometerOverlay thermometer;
                thermometer.SetUseGlyphAtlas(atlas);
                thermometer.SetTemperature(text);
                EXPECT_EQ(thermometer.TextsFromAtlas(), atlas) << text;
                QImage& image = drawn[atlas];
                image = QImage(186, 333, QImage::Format_RGB32);
                image.fill(QColor(40, 120, 60));
                QPainter painter(&image);
                thermometer.DrawThermometer(painter);
                extent[atlas] = thermometer.Extent();
            }
            EXPECT_EQ(extent[true], extent[false]) << text;
            int differing = 0;
            int largest = 0;
            for (int y = 0; y < drawn[0].height(); ++y) {
                for (int x = 0; x < drawn[0].width(); ++x) {
                    const QRgb a = drawn[0].pixel(x, y);
                    const QRgb b = drawn[1].pixel(x, y);
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                    largest = std::max(largest, d);
                    differing += d > 8;
                }
            }
            EXPECT_LE(differing, 3) << text << (celsius ? " C" : " F") << ", largest difference " << largest;
        }
    }
}

TEST(Thermometer, ReadsTheTextAsAtoiDoes) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"17", 17},
                 {"  -4", -4},
                 {"+8", 8},
                 {"-3.7", -3},
                 {"", 0},
                 {"x12", 0},
                 {"- 5", 0},
                 {"99999999999", INT_MAX},
                 {"-99999999999", INT_MIN},
                 {"21\xB0", 21}};
    for (const auto& c : cases) EXPECT_EQ(CThermometerOverlay::ParseTemperature(c.text), c.value) << c.text;
}

TEST(Thermometer, FontsAreVerdanaWithACellOfTenPixels) {
    CThermometerOverlay thermometer;
    EXPECT_EQ(thermometer.RegularFont().LogFont().faceName, "Verdana");
    EXPECT_EQ(thermometer.RegularFont().LogFont().height, 10);
    EXPECT_EQ(thermometer.BoldFont().LogFont().weight, 700);
    EXPECT_EQ(thermometer.BoldFont().LogFont().height, -12);
    // A positive height asks for the whole cell, ascent plus descent, and a negative one for the
    // character height. The font that is really found may round differently, so one pixel either
    // way of 10 is accepted.
    const QFontMetrics metrics(thermometer.RegularFont().Font());
    EXPECT_GE(metrics.ascent() + metrics.descent(), 9);
    EXPECT_LE(metrics.ascent() + metrics.descent(), 11);
}

// The calls build on each other: SetBold(false) returns true because SetWeight(700) came just
// before, and SetBold(true) then returns false and brings the weight back to 700.
TEST(OverlayFont, SettersReturnWhatTheyReplaced) {
    COverlayFont font;
    EXPECT_EQ(font.LogFont().faceName, "Times New Roman");
    EXPECT_EQ(font.SetHeight(10), -12);
    EXPECT_EQ(font.SetWeight(700), 400);
    EXPECT_TRUE(font.SetBold(false));
    EXPECT_FALSE(font.SetBold(true));
    EXPECT_EQ(font.LogFont().weight, 700);
    EXPECT_TRUE(font.Font().bold());
    // Here the expected result is the name just passed in, although the face was Times New Roman
    // until this call.
    EXPECT_EQ(font.SetFaceName("Verdana"), "Verdana");
    // The revision has to grow with a change, which lets a holder of an older number notice it.
    const int revision = font.Revision();
    font.SetHeight(-20);
    EXPECT_GT(font.Revision(), revision);
    EXPECT_EQ(font.Font().pixelSize(), 20);
}

// The red column, the two boxes centred on x = 164 at rows 143 and 155, and nothing outside the extent.
TEST(Thermometer, DrawsTheBoxesAndTheRedColumnInPlace) {
    settings::WriteFlag(settings::kCelsius, true);
    CThermometerOverlay thermometer;
    thermometer.SetTemperature("-12");
    const int bar = thermometer.BarHeight();
    // The rows below are counted from this height, so a wrong one ends the test here.
    ASSERT_EQ(bar, 21);

    QImage image(186, 333, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage before = image.copy();
    {
        QPainter painter(&image);
        thermometer.DrawThermometer(painter);
    }
    const QRgb red = qRgb(193, 2, 26), box = qRgb(188, 195, 214);
    // The column stands on row 237 and is two pixels wide, x = 164 and 165. With a bar of 21 it
    // covers rows 217 to 237, and rows 216 and 238 stay white.
    for (int y = 238 - bar; y <= 237; ++y) {
        EXPECT_EQ(image.pixel(164, y), red) << y;
        EXPECT_EQ(image.pixel(165, y), red) << y;
        EXPECT_NE(image.pixel(163, y), red) << y;
        EXPECT_NE(image.pixel(166, y), red) << y;
    }
    EXPECT_EQ(image.pixel(164, 238 - bar - 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(164, 238), qRgb(255, 255, 255));

    const QRect extent = thermometer.Extent();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!extent.contains(x, y)) {
                ASSERT_EQ(image.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            }
        }
    }
    // Each box: one cell high, with its top at the given row, centred on 164, mostly the box colour
    // (the rest is text).
    for (int top : {143, 155}) {
        // Both edges start outside the image so that the first painted pixel sets them. If nothing
        // is painted the middle comes out as (186 - 1) / 2 = 92.5, which fails the check against
        // 164.
        int left = 186, right = -1, boxPixels = 0, inked = 0;
        for (int y = top; y < top + 9; ++y) {
            for (int x = 130; x < 186; ++x) {
                const QRgb p = image.pixel(x, y);
                if (p == qRgb(255, 255, 255)) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                p == box ? ++boxPixels : ++inked;
            }
        }
        EXPECT_NEAR((left + right) / 2.0, 164, 1.5) << top;
        EXPECT_GT(boxPixels, inked) << top;
        EXPECT_GT(inked, 5) << top;  // there is text on it
        // For the lower box this is row 154, so it also shows that the upper box ends before the
        // lower one begins.
        EXPECT_EQ(image.pixel(164, top - 1), qRgb(255, 255, 255)) << top;
    }
}

// 68 is 20 degrees C when read as Fahrenheit, a bar of 45, but lies beyond the top of the scale
// when read as Celsius, a bar of 61. The same text thus shows which unit was used.
TEST(Thermometer, UsesTheUnitSetAtTheTimeOfTheTemperature) {
    settings::WriteFlag(settings::kCelsius, false);
    CThermometerOverlay thermometer;
    thermometer.SetTemperature("68");
    EXPECT_FALSE(thermometer.IsCelsius());
    EXPECT_EQ(thermometer.BarHeight(), 45);
    settings::WriteFlag(settings::kCelsius, true);
    EXPECT_EQ(thermometer.ComputeBarHeight(), 45);  // unchanged until the next temperature
    thermometer.SetTemperature("68");
    EXPECT_EQ(thermometer.BarHeight(), 61);
}

}  // namespace
