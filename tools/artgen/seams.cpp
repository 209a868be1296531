#include "tools/artgen/seams.h"

#include <algorithm>
#include <cstdlib>

#include "scene/scene_table_data.h"

namespace artgen {

std::set<int> LandingPictures(int cutOut) {
    std::set<int> out;
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        for (size_t i = 0; i < scene.frames.size(); ++i) {
            // A negative width marks a cut-out frame; frames that show this picture whole are
            // passed over.
            if (scene.frames[i].picture != cutOut || scene.frames[i].width >= 0) continue;
            // The scene opens with a cut-out, so the picture beneath it is the one that starts its
            // group.
            if (scene.frames[0].width < 0) {
                out.insert(scene_table::FindScene(scene_table::GroupStartOf(scene.id))->frames[0].picture);
            }
            for (size_t j = 0; j < i; ++j) {
                if (scene.frames[j].width >= 0) out.insert(scene.frames[j].picture);
            }
        }
    }
    return out;
}

std::vector<Seam> FindSeams(const std::function<QImage(int id)>& scene,
                            const std::function<QRect(int id)>& crop, const std::vector<int>& cutOuts) {
    std::vector<Seam> seams;
    constexpr int kRing = 2;
    for (int id : cutOuts) {
        const QImage mine = scene(id);
        const QRect r = crop(id);
        for (int full : LandingPictures(id)) {
            const QImage under = scene(full);
            Seam seam{id, full, 0, {}};
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    const bool ring = x < r.left() + kRing || x > r.right() - kRing || y < r.top() + kRing ||
                                      y > r.bottom() - kRing;
                    if (!ring) continue;
                    const QRgb a = mine.pixel(x, y), b = under.pixel(x, y);
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                    if (d > 2) {
                        if (seam.pixels++ == 0) seam.first = QPoint(x, y);
                    }
                }
            }
            if (seam.pixels > 0) seams.push_back(seam);
        }
    }
    return seams;
}

}  // namespace artgen
