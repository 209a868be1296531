/*
 * Keeps a scene's frames and the index of the one on show, which stays below the frame count, or
 * at 0 while there are no frames. Stepping and selecting both restore that rule, so CurrentFrame
 * only has to test for an empty list.
 */
#include "scene/scene.h"

#include <cstdint>

#include "platform/sound_player.h"

CScene::CScene(int id) : id_(static_cast<std::uint16_t>(id)) {}

int CScene::AddFrame(int pictureId, int regionId, int displayTime, int x, int y, int width, int height,
                     int soundId) {
    frames_.push_back({pictureId, regionId, displayTime, soundId, x, y, width, height});
    return FrameCount() - 1;
}

void CScene::SetStayRange(int minimum, int maximum) {
    minimumStay_ = minimum;
    maximumStay_ = maximum;
}

int CScene::NextFrame() {
    ++currentFrame_;
    // With three frames, 2 becomes 3 and wraps to 0; an empty scene also returns to 0.
    if (currentFrame_ >= FrameCount()) currentFrame_ = 0;
    return currentFrame_;
}

void CScene::PlayFrameSound() const {
    const CSceneFrame* frame = CurrentFrame();
    if (frame && frame->soundId != 0) platform::Sounds().PlaySound(frame->soundId);
}

const CSceneFrame* CScene::CurrentFrame() const {
    if (frames_.empty()) return nullptr;
    return &frames_[static_cast<size_t>(currentFrame_)];
}

void CScene::SetCurrentFrameIndex(int index) {
    currentFrame_ = index >= 0 && index < FrameCount() ? index : 0;
}
