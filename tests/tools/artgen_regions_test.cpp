// The generated window outlines: their layout, their bands and bounding rectangles, and that each outline
// holds exactly what its scenes show, with the buttons, the thermometer and the word mark inside.
#include <gtest/gtest.h>

#include <map>

#include "platform/region_data.h"
#include "platform/resources.h"
#include "tests/tools/art_test_support.h"

namespace {

using platform::RegionRect;

const std::map<int, RegionRect> kBounds = {
    {108, {0, 11, 186, 329}}, {110, {0, 11, 186, 329}}, {111, {0, 11, 186, 329}}, {112, {0, 11, 186, 329}},
    {114, {0, 99, 186, 329}}, {115, {0, 11, 186, 329}}, {116, {0, 11, 186, 329}}, {117, {0, 11, 186, 329}},
    {118, {0, 1, 186, 329}},  {119, {0, 11, 186, 329}}, {120, {0, 11, 186, 329}}, {121, {0, 11, 186, 329}},
    {123, {0, 99, 186, 329}}, {140, {0, 11, 186, 329}},
};

TEST(ArtgenRegions, EveryRegionParsesAsSortedBandsWithItsBounds) {
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        EXPECT_TRUE(kBounds.count(scene.region)) << "scene " << scene.id << " names region " << scene.region;
    }
    for (const auto& [id, bounds] : kBounds) {
        SCOPED_TRACE(id);
        const auto bytes = platform::FindResource(platform::ResourceKind::Region, id);
        ASSERT_TRUE(bytes.has_value());
        std::string error;
        const auto data = platform::ParseRegionData(*bytes, &error);
        ASSERT_TRUE(data.has_value()) << error;
        const auto& rects = data->rects;
        ASSERT_FALSE(rects.empty());
        EXPECT_EQ(bytes->size(), 32 + 16 * static_cast<qsizetype>(rects.size()));
        EXPECT_EQ(data->bounds, bounds);

        // Bands top to bottom; in a band equal tops and bottoms, left to right, neither overlapping nor
        // touching (touching neighbours would be one rectangle); bands do not overlap.
        RegionRect box{rects[0].left, rects[0].top, rects[0].right, rects[0].bottom};
        for (size_t i = 1; i < rects.size(); ++i) {
            const RegionRect& a = rects[i - 1];
            const RegionRect& b = rects[i];
            if (b.top == a.top) {
                EXPECT_EQ(b.bottom, a.bottom) << i;
                EXPECT_GT(b.left, a.right) << i;
            } else {
                EXPECT_GE(b.top, a.bottom) << i;
            }
            box = {std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                   std::max(box.bottom, b.bottom)};
        }
        EXPECT_EQ(box, bounds);
    }
}

TEST(ArtgenRegions, EveryRegionHoldsTheButtonsThermometerAndWordMark) {
    const QRect buttons[] = {{42, 304, 18, 20}, {64, 299, 18, 20}, {162, 281, 18, 20}};
    // Where the program writes the unit and value texts and draws the column.
    const QRect thermometer[] = {{156, 143, 17, 23}, {164, 177, 2, 61}};
    // The word mark: the light lettering inside the web-link area of the lower strip.
    const QImage strip = art_test::Picture(scene_table::kBackgroundPicture);
    const QRect linkArea(85, 289, 56, 27);
    QRegion letters;
    for (int y = linkArea.top(); y <= linkArea.bottom(); ++y) {
        for (int x = linkArea.left(); x <= linkArea.right(); ++x) {
            const QRgb c = strip.pixel(x, y);
            if (qRed(c) > 215 && qGreen(c) > 170 && qBlue(c) < 170) letters += QRect(x, y, 1, 1);
        }
    }
    ASSERT_GT(letters.rectCount(), 20);
    for (const auto& [id, bounds] : kBounds) {
        SCOPED_TRACE(id);
        const QRegion region = art_test::Region(id);
        for (const QRect& r : buttons) EXPECT_EQ(region.intersected(r), QRegion(r)) << "button at " << r.x();
        for (const QRect& r : thermometer)
            EXPECT_EQ(region.intersected(r), QRegion(r)) << "thermometer " << r.y();
        EXPECT_EQ(region.intersected(letters), letters) << "word mark";
    }
}

// Per frame of every scene: what the window shows under the scene's region.
class FrameOutline : public testing::TestWithParam<int> {};

TEST_P(FrameOutline, RegionHoldsWhatTheFramesShowAndNoMatte) {
    const scene_table::SceneSpec& scene = *scene_table::FindScene(GetParam());
    const QRegion region = art_test::Region(scene.region);
    ASSERT_FALSE(region.isEmpty());
    const art_test::Mask inside(region);
    const int w = scene_table::kFullWidth, h = 330;
    for (size_t i = 0; i < scene.frames.size(); ++i) {
        SCOPED_TRACE(testing::Message()
                     << "scene " << scene.id << " frame " << i << " picture " << scene.frames[i].picture);
        const QImage screen = art_test::Screen(scene, static_cast<int>(i));
        auto content = [&screen, w, h](int x, int y) {
            return x >= 0 && y >= 0 && x < w && y < h && art_test::IsContent(screen.pixel(x, y));
        };
        // A full picture shown under another region as well may lose what only that region holds, but
        // only whole shapes: where this region cuts it, the edge left is dark.
        int base = static_cast<int>(i);
        while (base > 0 && scene.frames[static_cast<size_t>(base)].width < 0) --base;
        QRegion others = region;
        if (scene.frames[static_cast<size_t>(base)].width >= 0) {
            for (int other : art_test::RegionsShowing(scene.frames[static_cast<size_t>(base)].picture)) {
                others += art_test::Region(other);
            }
        }
        const art_test::Mask allowed(others);
        int uncovered = 0, cutBright = 0, matteShown = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (content(x, y) && !inside(x, y)) {
                    if (!allowed(x, y)) ++uncovered;
                    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                        if (inside(x + d.x(), y + d.y()) && qGray(screen.pixel(x + d.x(), y + d.y())) > 120)
                            ++cutBright;
                    }
                }
                if (inside(x, y) && !content(x, y)) {
                    // Matte inside the region is only allowed as the dark edge along the outline.
                    bool nearContent = false;
                    for (int dy = -3; dy <= 3 && !nearContent; ++dy) {
                        for (int dx = -3; dx <= 3 && !nearContent; ++dx)
                            nearContent = content(x + dx, y + dy);
                    }
                    if (!nearContent) ++matteShown;
                }
            }
        }
        EXPECT_EQ(uncovered, 0) << "pixels showing something outside the region";
        EXPECT_EQ(cutBright, 0) << "light pixels along an edge the region cuts";
        EXPECT_EQ(matteShown, 0) << "matte inside the region";
    }
}

std::vector<int> AllScenes() {
    std::vector<int> ids;
    for (const scene_table::SceneSpec& s : scene_table::kScenes) ids.push_back(s.id);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(EveryScene, FrameOutline, testing::ValuesIn(AllScenes()),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Scene" + std::to_string(info.param);
                         });

}  // namespace
