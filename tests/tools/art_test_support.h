// Helpers for the tests of the generated artwork: pictures and outlines read through the resource system as
// the program reads them, and the screen as the program paints it for a frame of a scene (the last full
// picture, the strip of picture 187, the cut-outs since). Test threads only.
#pragma once

#include <QImage>
#include <QRegion>
#include <QRgb>
#include <set>

#include "scene/scene_table_data.h"

namespace art_test {

/// The matte outside every outline (what a picture holds where the window is transparent).
inline constexpr QRgb kMatte = qRgb(28, 38, 30);

/// A region as a 186 x 330 mask: one byte per pixel, 255 inside.
class Mask {
public:
    explicit Mask(const QRegion& region);
    bool operator()(int x, int y) const {
        return x >= 0 && y >= 0 && x < image_.width() && y < image_.height() &&
               image_.constScanLine(y)[x] != 0;
    }

private:
    QImage image_;
};

/// The decoded picture resource (RGB32), or a null image.
QImage Picture(int id);

/// The region resource as a QRegion (empty when missing or refused).
QRegion Region(int id);

/// The window's picture area (rows 0 ... 329) after the program has drawn frames 0 ... index of the scene.
QImage Screen(const scene_table::SceneSpec& scene, int index);

/// Far enough from the matte colour that the pixel shows something (JPEG noise on the matte stays below).
bool IsContent(QRgb pixel);

/// Every full picture a cut-out can be drawn over: frame 0 of its scene (the group's start picture for
/// scenes made only of cut-outs) and every full picture before it in the scene.
std::set<int> LandingPictures(int cutOut);

/// The regions under which a full picture is shown.
std::set<int> RegionsShowing(int picture);

}  // namespace art_test
