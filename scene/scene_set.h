// All scenes of the frog and which one plays, with the decoded pictures they draw from. BuildScenes fills
// it once; afterwards only the current scene and each scene's frame index change. CSceneStage (the main
// window's) adds the drawing; the data popup uses a set of its own for its pictures alone.
// User-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "scene/picture_cache.h"
#include "scene/scene.h"

class CSceneSet {
public:
    CSceneSet();
    virtual ~CSceneSet();
    CSceneSet(const CSceneSet&) = delete;
    CSceneSet& operator=(const CSceneSet&) = delete;

    /// Creates an empty scene under the low 16 bits of `id` (replacing one stored there) and returns it.
    CScene& AddScene(int id);
    /// The scene stored under the current scene id, or null.
    CScene* CurrentScene();
    const CScene* CurrentScene() const;
    /// The scene stored under the low 16 bits of `id`, or null.
    CScene* FindScene(int id);
    const CScene* FindScene(int id) const;
    int SceneCount() const { return static_cast<int>(scenes_.size()); }

    /// Makes `id` current and restarts that scene at frame 0; returns the previous current scene id.
    int SelectScene(int id);
    /// Selects the successor of scene `id` (successor_rule.h); when the rule gives none, or names a scene
    /// that does not exist, nothing changes.
    void NextScene(int id);
    int CurrentSceneId() const { return currentSceneId_; }

    /// Gets the pictures and sounds ready for drawing; the first draw calls it.
    virtual void InitResources();
    bool ResourcesReady() const { return resourcesReady_; }

    /// The decoded pictures the set draws from.
    CPictureCache& Pictures() { return pictures_; }

private:
    std::map<std::uint16_t, std::unique_ptr<CScene>> scenes_;
    CPictureCache pictures_;
    // Stands for the resource module: pictures and sounds come from the program's Qt resources, which need
    // no loading, so all that is left is whether InitResources ran.
    bool resourcesReady_ = false;
    int currentSceneId_ = 0;
};
