// A cut-out is drawn whole over whatever full picture is on screen, so along its border it must match every
// full picture it can land on; only JPEG noise may differ.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/tools/art_test_support.h"

namespace {

struct SeamStats {
    int pixels = 0;
    int off = 0;  // differing by more than JPEG noise
    int largest = 0;
};

// Compares the outer two rings of the cut-out with the full picture under it.
SeamStats CompareBorder(const QImage& cut, QPoint at, const QImage& full) {
    SeamStats s;
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x) {
            const bool border = x < 2 || y < 2 || x >= cut.width() - 2 || y >= cut.height() - 2;
            if (!border) continue;
            const QRgb a = cut.pixel(x, y), b = full.pixel(at.x() + x, at.y() + y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            ++s.pixels;
            s.largest = std::max(s.largest, d);
            if (d > 24) ++s.off;
        }
    }
    return s;
}

class CutOutSeams : public testing::TestWithParam<int> {};

TEST_P(CutOutSeams, BorderMatchesEveryFullPictureItLandsOn) {
    const int id = GetParam();
    // Where the table draws it (every scene draws a cut-out at the same place).
    QPoint at(-1, -1);
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        for (const scene_table::FrameSpec& f : scene.frames) {
            if (f.picture != id) continue;
            if (at.x() >= 0) {
                EXPECT_EQ(at, QPoint(f.x, f.y));
            }
            at = QPoint(f.x, f.y);
        }
    }
    const QImage cut = art_test::Picture(id);
    ASSERT_FALSE(cut.isNull());
    const std::set<int> landings = art_test::LandingPictures(id);
    ASSERT_FALSE(landings.empty());
    for (int full : landings) {
        SCOPED_TRACE(testing::Message() << "cut-out " << id << " over " << full);
        const SeamStats s = CompareBorder(cut, at, art_test::Picture(full));
        // JPEG noise stays small and rare; a misplaced or different shape differs a lot along many pixels.
        EXPECT_LE(s.off, s.pixels / 100) << "largest difference " << s.largest;
        EXPECT_LE(s.largest, 64);
    }
}

std::vector<int> AllCutOuts() {
    std::set<int> ids;
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        for (const scene_table::FrameSpec& f : scene.frames) {
            if (f.width < 0) ids.insert(f.picture);
        }
    }
    return {ids.begin(), ids.end()};
}

INSTANTIATE_TEST_SUITE_P(EveryCutOut, CutOutSeams, testing::ValuesIn(AllCutOuts()),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Picture" + std::to_string(info.param);
                         });

}  // namespace
