#include "scene/scene_set.h"

#include "scene/successor_rule.h"

CSceneSet::CSceneSet() = default;

CSceneSet::~CSceneSet() = default;

CScene& CSceneSet::AddScene(int id) {
    auto& slot = scenes_[static_cast<std::uint16_t>(id)];
    // An id already present gets a new, empty scene and the old one is destroyed; 65537 and 1
    // share a slot.
    slot = std::make_unique<CScene>(id);
    return *slot;
}

CScene* CSceneSet::CurrentScene() {
    return FindScene(currentSceneId_);
}

const CScene* CSceneSet::CurrentScene() const {
    return FindScene(currentSceneId_);
}

CScene* CSceneSet::FindScene(int id) {
    const auto it = scenes_.find(static_cast<std::uint16_t>(id));
    return it == scenes_.end() ? nullptr : it->second.get();
}

const CScene* CSceneSet::FindScene(int id) const {
    return const_cast<CSceneSet*>(this)->FindScene(id);
}

int CSceneSet::SelectScene(int id) {
    const int previous = currentSceneId_;
    currentSceneId_ = id;
    if (CScene* scene = CurrentScene()) scene->SetCurrentFrameIndex(0);
    return previous;
}

void CSceneSet::NextScene(int id) {
    // Without a successor that exists in the set, the current scene and its frame stay as they
    // are.
    const auto successor = successor_rule::Successor(id);
    if (successor && FindScene(*successor)) SelectScene(*successor);
}

void CSceneSet::InitResources() {
    resourcesReady_ = true;
}
