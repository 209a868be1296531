// What every picture of the scene table shows: its weather and the frog's pose, and which rectangle of the
// whole scene it is (a full picture, or the cut-out the table draws at its position). The poses of a scene
// follow one another as a small story that ends where it began. The scene table (scene/scene_table_data.h)
// says where each picture is drawn and with which outline; this file says what is in it. Pure functions;
// any thread.
#pragma once

#include <QRect>
#include <optional>
#include <vector>

#include "tools/artgen/stage.h"

namespace artgen {

struct PictureArt {
    int id = 0;
    SceneArt art;
    QRect crop;  ///< the part of the scene the picture holds; the whole 186 x 330 for a full picture
};

/// Every picture the scene table names, in id order.
std::vector<int> ScenePictureIds();

/// The art of a picture of the scene table; nullopt for an id the table does not name.
std::optional<PictureArt> PictureArtOf(int id);

/// The size of a cut-out picture by its id (its group); an invalid size for a full picture.
QSize CutOutSize(int id);

/// Every region id the scene table names, in id order.
std::vector<int> RegionIds();

/// The outline of a region: the fixed parts, the sky the region stands for, and the frog's head over the
/// rim in every pose its scenes show.
QPainterPath RegionOutline(int regionId);

}  // namespace artgen
