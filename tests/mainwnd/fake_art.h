// Stand-in artwork for the frog window's tests: every picture the scene table and the popup name (solid
// colours of their exact sizes), every region (the window below row 11, so the frog covers rows 11 ... 280),
// and the button bitmaps, installed as resources for the running test.
#pragma once

#include <QBuffer>
#include <QImage>
#include <set>

#include "scene/scene_table_data.h"
#include "tests/scene/test_pictures.h"

namespace mainwnd_test {

inline void InstallFakeArt() {
    std::set<int> pictures, regions;
    for (const auto& scene : scene_table::kScenes) {
        regions.insert(scene.region);
        for (const auto& frame : scene.frames) pictures.insert(frame.picture);
    }
    for (int id : pictures)
        scene_test::SetPicture(id, scene_test::PictureSize(id), scene_test::PictureColour(id));
    for (int id = 273; id <= 280; ++id)
        scene_test::SetPicture(id, QSize(213, 91), scene_test::PictureColour(id));
    for (int id : regions) scene_test::SetRegion(id, {QRect(0, 11, 186, 318)});
    for (const char* name : {"STDWU", "STDWD", "OPTU", "OPTD", "OKU", "OKD"}) {
        QImage image(18, 20, QImage::Format_RGB888);
        image.fill(QColor(name[0] * 2 % 255, 120, 60));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        platform::SetResourceForTesting(platform::ResourceKind::Bitmap, name, bytes);
    }
}

}  // namespace mainwnd_test
