#include "scene/scene_stage.h"

#include <QPainter>
#include <set>

#include "scene/scene_table_data.h"

CSceneStage::CSceneStage() = default;

CSceneStage::~CSceneStage() = default;

QImage CSceneStage::MakeCanvas() {
    QImage canvas(kCanvasSize, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    return canvas;
}

void CSceneStage::InitResources() {
    CSceneSet::InitResources();
    const platform::Picture& background = Pictures().Get(scene_table::kBackgroundPicture);
    strip_ = background.Part(background.Rect().adjusted(0, scene_table::kStripTop, 0, 0));
}

void CSceneStage::SetTemperature(std::string_view valueText) {
    // The old texts stay on the canvas where the new ones do not cover them, until a picture does.
    if (thermometerOnCanvas_) canvasState_.overdrawn += thermometer_.Extent() & canvasState_.baseArea;
    thermometer_.SetTemperature(valueText);
    thermometerOnCanvas_ = false;
}

const CSceneFrame& CSceneStage::BackgroundFrameOf(const CScene& scene) const {
    // A scene of cut-outs only (the frog's head over the rim, say) has no full picture of its own: its
    // cut-out belongs on the full picture of the scene its group starts with.
    const int start = scene_table::GroupStartOf(scene.Id());
    if (start != scene.Id()) {
        if (const CScene* startScene = FindScene(start); startScene && startScene->FrameCount() > 0) {
            return startScene->Frame(0);
        }
    }
    return scene.Frame(0);
}

void CSceneStage::KeepPicturesOf(const CScene& scene) {
    std::set<int> ids;
    for (const CSceneFrame& frame : scene.Frames()) ids.insert(frame.pictureId);
    if (scene.FrameCount() > 0) ids.insert(BackgroundFrameOf(scene).pictureId);
    Pictures().RetainOnly(ids);
    keptScene_ = scene.Id();
}

QRect CSceneStage::DrawLayer(QImage& canvas, int pictureId, QPoint at, const QRect& part) {
    const platform::Picture& picture = Pictures().Get(pictureId);
    if (picture.IsNull()) return {};
    const QPoint offset = at - part.topLeft();
    const QRect target = (part & picture.Rect()).translated(offset) & canvas.rect();
    if (target.isEmpty()) return {};

    CanvasState& state = canvasState_;
    if (state.known && state.basePicture == pictureId && state.baseOffset == offset &&
        state.baseArea.contains(target)) {
        const QRegion restore = state.overdrawn & target;
        for (const QRect& r : restore) picture.DrawPart(canvas, r.topLeft(), r.translated(-offset));
        state.overdrawn -= target;
        return restore.boundingRect();
    }
    const QRect written = picture.DrawPart(canvas, at, part);
    if (written.contains(QRect(0, 0, scene_table::kFullWidth, scene_table::kFullHeight))) {
        state = {true, pictureId, offset, written, {}};
    } else if (state.known) {
        state.overdrawn += written & state.baseArea;
    }
    return written;
}

// The compositing order:
//  1. The first draw gets the resources ready (the background picture is decoded there, and its lower strip
//     kept).
//  2. The current frame's sound plays (at every draw of that frame).
//  3. With the whole background: the full picture of the scene's frame 0 (or of its group's start scene,
//     for a scene of cut-outs) whole at (0, 0), then the kept strip of the background picture (its rows
//     from 279 to its lower right corner) at (0, 279). When frame 0 itself is on show and was drawn that way,
//     it is done.
//  4. Otherwise the frame: the part of its picture from (0, 0) with the frame's width and height (the
//     picture's own when either is -1) at the frame's position.
//  5. The thermometer, over everything.
// Each frame picture is decoded once and kept while its scene is current; a picture that cannot be decoded
// draws nothing. Pixels that would come out as they are stay untouched: a picture over itself puts back only
// what was drawn over it (DrawLayer), and the thermometer, whose pixels are the same at every draw, is drawn
// again only when something drew over it, its temperature changed, or someone else wrote to the canvas.
FrameDraw CSceneStage::DrawCurrentFrame(QImage& canvas, bool wholeBackground, FrameSound sound) {
    if (!ResourcesReady()) InitResources();
    if (canvas.cacheKey() != canvasKey_) {
        canvasState_ = {};
        thermometerOnCanvas_ = false;
    }

    FrameDraw result{kNoFrameDisplayTime, {}};
    const CScene* scene = CurrentScene();
    if (scene && scene->FrameCount() > 0) {
        if (scene->Id() != keptScene_) KeepPicturesOf(*scene);
        if (sound == FrameSound::kPlay) scene->PlayFrameSound();
        const int index = scene->CurrentFrameIndex();
        const CSceneFrame& frame = scene->Frame(index);

        bool frameDrawn = false;
        if (wholeBackground) {
            const CSceneFrame& base = BackgroundFrameOf(*scene);
            const QRect whole = Pictures().Get(base.pictureId).Rect();
            result.changed |= DrawLayer(canvas, base.pictureId, QPoint(0, 0), whole);
            const QRect strip = strip_.Draw(canvas, QPoint(0, scene_table::kStripTop));
            if (canvasState_.known) canvasState_.overdrawn += strip & canvasState_.baseArea;
            result.changed |= strip;
            frameDrawn = index == 0 && &base == &scene->Frame(0);
        }
        if (!frameDrawn) {
            const bool whole = frame.width == -1 || frame.height == -1;
            const QRect part =
                whole ? Pictures().Get(frame.pictureId).Rect() : QRect(0, 0, frame.width, frame.height);
            result.changed |= DrawLayer(canvas, frame.pictureId, QPoint(frame.x, frame.y), part);
        }
        result.displayTime = frame.DisplayTime();
    }

    const QRect thermometer = thermometer_.Extent();
    if (!thermometer.isEmpty() && (!thermometerOnCanvas_ || result.changed.intersects(thermometer))) {
        QPainter painter(&canvas);
        thermometer_.DrawThermometer(painter);
        result.changed |= thermometer & canvas.rect();
    }
    canvasKey_ = canvas.cacheKey();
    thermometerOnCanvas_ = true;
    return result;
}
