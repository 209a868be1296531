// Review sheets for the people who look at the art: a contact sheet of every picture with its id, and each
// scene as the window shows it (the frames composited as the program draws them, the lower strip from
// picture 187, the picture buttons, a sample thermometer reading, the region applied with a checkerboard
// outside). Pure functions; any thread.
#pragma once

#include <QImage>
#include <QRegion>
#include <functional>
#include <vector>

namespace artgen {

/// Looks a picture up by id (decoded from what the program ships).
using PictureLookup = std::function<QImage(int id)>;

/// Every picture with its id under it, grouped: full pictures, cut-outs, popups.
QImage ContactSheet(const std::vector<int>& ids, const PictureLookup& picture);

/// What the window shows of frame `frameIndex` of a scene (its id), with the region cut out.
QImage SceneComposite(int sceneId, int frameIndex, const QRegion& region, const PictureLookup& picture,
                      const PictureLookup& button);

/// Every frame of a scene side by side, each as SceneComposite shows it.
QImage SceneStrip(int sceneId, const QRegion& region, const PictureLookup& picture,
                  const PictureLookup& button);

}  // namespace artgen
