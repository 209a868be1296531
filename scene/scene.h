// One scene: a short animation of frames played in order, the frame on show, and how long the scene stays
// (a random time from its stay range, or one pass through its frames). Owned by the CSceneSet that created
// it; user-interface thread.
#pragma once

#include <cstddef>
#include <vector>

#include "scene/scene_frame.h"

class CScene {
public:
    /// An empty scene: no frames, frame index 0, no stay range. The id keeps the low 16 bits of `id`.
    explicit CScene(int id);

    /// Appends a frame with these values; returns its index.
    int AddFrame(int pictureId, int regionId, int displayTime, int x, int y, int width, int height,
                 int soundId);
    /// Stores the stay range in milliseconds (-1 = not set).
    void SetStayRange(int minimum, int maximum);
    /// Moves to the next frame, back to 0 after the last one; returns the new index.
    int NextFrame();
    /// Starts the current frame's sound, when it has one, and returns at once.
    void PlayFrameSound() const;

    int Id() const { return id_; }
    int FrameCount() const { return static_cast<int>(frames_.size()); }
    const CSceneFrame& Frame(int index) const { return frames_[static_cast<size_t>(index)]; }
    const std::vector<CSceneFrame>& Frames() const { return frames_; }
    /// The frame on show, or null for a scene without frames.
    const CSceneFrame* CurrentFrame() const;
    int CurrentFrameIndex() const { return currentFrame_; }
    /// Shows frame `index` next (kept below the frame count; 0 for a scene without frames).
    void SetCurrentFrameIndex(int index);

    int MinimumStay() const { return minimumStay_; }
    int MaximumStay() const { return maximumStay_; }
    /// Both ends of the stay range are set: the scene stays a random time instead of one pass.
    bool HasStayRange() const { return minimumStay_ != -1 && maximumStay_ != -1; }

private:
    std::vector<CSceneFrame> frames_;
    int currentFrame_ = 0;
    int minimumStay_ = -1;
    int maximumStay_ = -1;
    int id_;
};
