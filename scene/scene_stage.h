// The main window's scene set with its drawing: puts the current frame of the current scene, the lower strip
// and the thermometer into the frog window's own 186 x 333 image, which keeps what earlier draws left there
// (a frame change draws only its cut-out). It keeps the decoded pictures of the current scene, so a frame
// change costs a copy, and says which rectangle changed, so the window repaints only that.
// Owned by the main window; user-interface thread.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <string_view>

#include "platform/picture.h"
#include "scene/scene_set.h"
#include "scene/thermometer_overlay.h"

/// Whether a draw plays the frame's sound. A render step that draws twice (whole background, then the
/// frame) plays it once.
enum class FrameSound { kPlay, kSilent };

struct FrameDraw {
    int displayTime = 0;  // milliseconds the drawn frame stays
    QRect changed;        // holds every pixel of the image the draw changed
};

class CSceneStage : public CSceneSet {
public:
    static constexpr QSize kCanvasSize{186, 333};
    /// The display time returned when there is no frame to draw (no current scene, or one without frames).
    static constexpr int kNoFrameDisplayTime = 500;

    CSceneStage();
    ~CSceneStage() override;

    /// A black image of the window's size in the format the stage draws fastest into.
    static QImage MakeCanvas();

    /// The base behaviour, then the lower strip of the background picture (187, rows 279 down) is decoded
    /// and kept for good; the picture itself is kept only while a scene shows it.
    void InitResources() override;

    /// Draws the current frame into `canvas` (see the compositing order in the source), plays its sound
    /// unless told not to, and returns the frame's display time (a negative one is drawn anew) and the
    /// rectangle written. With `wholeBackground` the whole picture area and the lower strip are drawn
    /// first: frame 0's full picture (for a scene of cut-outs only, that of its group's start scene), then
    /// the strip of picture 187 from row 279 down.
    FrameDraw DrawCurrentFrame(QImage& canvas, bool wholeBackground, FrameSound sound = FrameSound::kPlay);

    /// Passes the temperature text to the thermometer (only this way: the stage notes that it is to be
    /// drawn anew).
    void SetTemperature(std::string_view valueText);
    const CThermometerOverlay& Thermometer() const { return thermometer_; }

private:
    // What the canvas shows, as far as the stage's own draws made it: the picture drawn last over the whole
    // picture area (the base), where it shows, and the pixels drawn over it since. Drawing the base picture
    // again then only has to put back what was drawn over it: the same pixels for a fraction of the copy,
    // and a smaller rectangle for the window to repaint.
    struct CanvasState {
        bool known = false;  // false before the first draw and after someone else wrote to the canvas
        int basePicture = 0;
        QPoint baseOffset;  // canvas point = base picture point + offset
        QRect baseArea;
        QRegion overdrawn;  // inside baseArea
    };

    void KeepPicturesOf(const CScene& scene);
    const CSceneFrame& BackgroundFrameOf(const CScene& scene) const;
    /// Copies the part `part` of picture `pictureId` to `at`, or only what differs from it when the canvas
    /// shows that picture there already; returns the rectangle written.
    QRect DrawLayer(QImage& canvas, int pictureId, QPoint at, const QRect& part);

    CThermometerOverlay thermometer_;
    platform::Picture strip_;  // the background picture's rows from kStripTop down
    int keptScene_ = -1;       // the scene whose pictures the cache holds
    CanvasState canvasState_;
    // The canvas as the last draw left it (QImage::cacheKey changes with every write access), and whether
    // the thermometer on it is up to date: then a frame that does not reach the thermometer leaves it be.
    qint64 canvasKey_ = 0;
    bool thermometerOnCanvas_ = false;
};
