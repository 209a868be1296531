// The decoded pictures the stage draws from, by picture id: each is decoded once on first use and kept
// until the stage lets it go (it keeps those of the current scene), so a frame change costs a copy, not a
// decode. A picture that cannot be decoded is remembered as empty and draws nothing. Owned by CSceneSet;
// user-interface thread.
#pragma once

#include <map>
#include <set>

#include "platform/picture.h"

class CPictureCache {
public:
    /// The picture resource `id`, decoded now if it is not kept yet. The reference stays valid until the
    /// picture is let go (RetainOnly, Clear).
    const platform::Picture& Get(int id);
    /// Lets every picture go that is not in `ids`.
    void RetainOnly(const std::set<int>& ids);
    /// Lets every picture go (they are decoded again on their next use).
    void Clear();

    bool Holds(int id) const { return pictures_.count(id) != 0; }
    size_t Count() const { return pictures_.size(); }
    /// Number of decodes so far (for tests and benchmarks).
    int Decodes() const { return decodes_; }

private:
    std::map<int, platform::Picture> pictures_;
    int decodes_ = 0;
};
