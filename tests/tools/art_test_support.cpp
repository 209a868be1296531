#include "tests/tools/art_test_support.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "platform/region_data.h"
#include "platform/resources.h"

namespace art_test {

using scene_table::FrameSpec;
using scene_table::SceneSpec;

Mask::Mask(const QRegion& region) : image_(scene_table::kFullWidth, 330, QImage::Format_Grayscale8) {
    image_.fill(0);
    for (const QRect& r : region) {
        for (int y = std::max(0, r.top()); y <= std::min(image_.height() - 1, r.bottom()); ++y) {
            uchar* row = image_.scanLine(y);
            for (int x = std::max(0, r.left()); x <= std::min(image_.width() - 1, r.right()); ++x)
                row[x] = 255;
        }
    }
}

QImage Picture(int id) {
    const auto bytes = platform::FindResource(platform::ResourceKind::Picture, id);
    if (!bytes) return {};
    return QImage::fromData(*bytes, "JPG").convertToFormat(QImage::Format_RGB32);
}

QRegion Region(int id) {
    const auto bytes = platform::FindResource(platform::ResourceKind::Region, id);
    if (!bytes) return {};
    const auto data = platform::ParseRegionData(*bytes);
    return data ? platform::ToQRegion(*data) : QRegion();
}

namespace {
bool IsFull(const FrameSpec& f) {
    return f.width >= 0;
}
}  // namespace

QImage Screen(const SceneSpec& scene, int index) {
    QImage screen(scene_table::kFullWidth, 330, QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter p(&screen);
    int base = index;
    while (base > 0 && !IsFull(scene.frames[static_cast<size_t>(base)])) --base;
    const FrameSpec& first = scene.frames[static_cast<size_t>(base)];
    const int full = IsFull(first)
                         ? first.picture
                         : scene_table::FindScene(scene_table::GroupStartOf(scene.id))->frames[0].picture;
    p.drawImage(QPoint(0, 0), Picture(full), QRect(0, 0, scene_table::kFullWidth, scene_table::kFullHeight));
    p.drawImage(QPoint(0, scene_table::kStripTop), Picture(scene_table::kBackgroundPicture),
                QRect(0, scene_table::kStripTop, scene_table::kFullWidth, 330 - scene_table::kStripTop));
    for (int i = base; i <= index; ++i) {
        const FrameSpec& f = scene.frames[static_cast<size_t>(i)];
        if (!IsFull(f)) p.drawImage(QPoint(f.x, f.y), Picture(f.picture));
    }
    return screen;
}

// The channel that differs most decides: against the matte's green of 38, a green of 68 is still
// matte and 69 is content.
bool IsContent(QRgb pixel) {
    const int d = std::max({std::abs(qRed(pixel) - qRed(kMatte)), std::abs(qGreen(pixel) - qGreen(kMatte)),
                            std::abs(qBlue(pixel) - qBlue(kMatte))});
    return d > 30;
}

// A cut-out may occur in several scenes and frames; the set gathers the pictures from all of them
// once.
std::set<int> LandingPictures(int cutOut) {
    std::set<int> out;
    for (const SceneSpec& scene : scene_table::kScenes) {
        for (size_t i = 0; i < scene.frames.size(); ++i) {
            if (scene.frames[i].picture != cutOut || IsFull(scene.frames[i])) continue;
            if (!IsFull(scene.frames[0])) {
                out.insert(scene_table::FindScene(scene_table::GroupStartOf(scene.id))->frames[0].picture);
            }
            for (size_t j = 0; j < i; ++j) {
                if (IsFull(scene.frames[j])) out.insert(scene.frames[j].picture);
            }
        }
    }
    return out;
}

std::set<int> RegionsShowing(int picture) {
    std::set<int> out;
    for (const SceneSpec& scene : scene_table::kScenes) {
        for (const FrameSpec& f : scene.frames) {
            if (f.picture == picture && IsFull(f)) out.insert(scene.region);
        }
    }
    return out;
}

}  // namespace art_test
