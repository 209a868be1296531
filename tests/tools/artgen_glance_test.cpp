// What a user sees of the generated artwork at real size: the idle scenes stay calm, the weathers that share
// a cloud are told apart by their sun, the fetching story's signal reads, fog stays inside the jar, and no
// desktop shows between the jar and the thermometer. Measured on the pictures and outlines as the program
// reads them.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "tests/tools/art_test_support.h"

namespace {

// Pixels that differ between two screens by more than JPEG noise.
int ChangedPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d > 48) ++n;
        }
    }
    return n;
}

bool IsSunColour(QRgb c) {
    return qRed(c) > 190 && qGreen(c) > 100 && qBlue(c) < 130 && qRed(c) - qBlue(c) > 100;
}

TEST(ArtgenGlance, IdleScenesChangeLittleBetweenTheirFrames) {
    // Scenes that swap their start picture with one resting cut-out for seconds: the frog breathes, a drop
    // falls; it does not blink or sway. The rain idle changes about 20 pixels.
    for (int id : {4, 10, 16, 19, 35}) {
        const scene_table::SceneSpec& scene = *scene_table::FindScene(id);
        for (size_t i = 1; i < scene.frames.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "scene " << id << " frame " << i);
            const int changed = ChangedPixels(art_test::Screen(scene, static_cast<int>(i) - 1),
                                              art_test::Screen(scene, static_cast<int>(i)));
            EXPECT_LE(changed, 120);
        }
    }
}

TEST(ArtgenGlance, TheSunShowsBehindTheLargeCloud) {
    // Sun with rain or snow (region 116) against the same cloud without it (region 140): the sun above the
    // rim must be more than a sliver.
    struct Case {
        int picture, region;
        bool sun;
    };
    for (const Case& c : {Case{211, 116, true}, Case{220, 116, true}, Case{238, 116, true},
                          Case{153, 140, false}, Case{173, 140, false}, Case{211, 140, false}}) {
        SCOPED_TRACE(testing::Message() << "picture " << c.picture << " under region " << c.region);
        const QImage picture = art_test::Picture(c.picture);
        const art_test::Mask inside(art_test::Region(c.region));
        int sun = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (inside(x, y) && IsSunColour(picture.pixel(x, y))) ++sun;
            }
        }
        if (c.sun) {
            EXPECT_GE(sun, 280);
        } else {
            EXPECT_LE(sun, 10);
        }
    }
}

TEST(ArtgenGlance, TheFetchingStorysSignalAndSunRead) {
    // The signal arcs over the radio's antenna (195: three arcs) and the sun that comes in (196) are drawn
    // thick enough to show at real size.
    auto count = [](int id, bool (*test)(QRgb)) {
        const QImage picture = art_test::Picture(id);
        int n = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) n += test(picture.pixel(x, y)) ? 1 : 0;
        }
        return n;
    };
    const auto signal = [](QRgb c) { return qBlue(c) > 130 && qRed(c) < 90 && qBlue(c) - qRed(c) > 90; };
    EXPECT_GE(count(195, signal), 60);
    EXPECT_GE(count(196, IsSunColour) - count(195, IsSunColour), 150);
}

TEST(ArtgenGlance, FogStaysInsideTheJarsOutline) {
    // Fog outside the jar was cut into narrow pillars by the window's edge and the thermometer: the fog
    // outline holds nothing beyond the jar, the base and the thermometer (the outline without weather).
    const QRegion fog = art_test::Region(123), plain = art_test::Region(114);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_TRUE(fog.subtracted(plain).isEmpty())
        << "fog outline reaches " << fog.subtracted(plain).boundingRect().x();
}

TEST(ArtgenGlance, NoDesktopBetweenJarAndThermometer) {
    // From the jar's right wall to the thermometer plate, over the plate's whole height, every outline is
    // closed, and the pictures show no matte there.
    const QRect between(146, 137, 10, 142);
    for (int id : {108, 110, 111, 112, 114, 115, 116, 117, 118, 119, 120, 121, 123, 140}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(art_test::Region(id).intersected(between), QRegion(between));
    }
    for (int id : {153, 173, 180, 187, 211, 214, 220, 223, 229, 230, 238, 258}) {
        SCOPED_TRACE(id);
        const QImage picture = art_test::Picture(id);
        int matte = 0;
        for (int y = between.top(); y <= between.bottom(); ++y) {
            for (int x = between.left(); x <= between.right(); ++x)
                matte += art_test::IsContent(picture.pixel(x, y)) ? 0 : 1;
        }
        EXPECT_EQ(matte, 0);
    }
}

}  // namespace
