// One whole scene of the frog window: the weather, the jar, the frog in one pose, the thermometer and the
// base, painted into a full 186 x 330 picture, with the outline of everything it shows. Cut-outs are crops
// of such a scene, so they agree with every full picture of the same weather around the frog. Pure
// functions; any thread.
#pragma once

#include <QImage>
#include <QPainterPath>

#include "tools/artgen/frog.h"
#include "tools/artgen/sky.h"

namespace artgen {

struct SceneArt {
    Weather weather;
    FrogPose frog;
};

/// The outline of what the scene shows: jar, base, thermometer, the sky's shapes and the frog's
/// head where it stands out of the jar. Clipped to the picture.
QPainterPath SceneOutline(const SceneArt& art);

/// The outline made of the fixed parts alone (jar, base, thermometer).
QPainterPath FixedOutline();

/// The scene painted, outside its outline the matte colour (an RGB32 picture of 186 x 330).
QImage RenderScene(const SceneArt& art);

/// Paints the matte outside `outline` and the dark edge along it.
void ApplyMatte(QImage& image, const QPainterPath& outline);

}  // namespace artgen
