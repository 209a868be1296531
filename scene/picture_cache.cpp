#include "scene/picture_cache.h"

const platform::Picture& CPictureCache::Get(int id) {
    auto it = pictures_.find(id);
    if (it == pictures_.end()) {
        it = pictures_.emplace(id, platform::Picture()).first;
        it->second.LoadResource(id);
        ++decodes_;
    }
    return it->second;
}

void CPictureCache::RetainOnly(const std::set<int>& ids) {
    std::erase_if(pictures_, [&](const auto& entry) { return ids.count(entry.first) == 0; });
}

void CPictureCache::Clear() {
    pictures_.clear();
}
