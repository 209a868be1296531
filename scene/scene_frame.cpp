#include "scene/scene_frame.h"

#include "platform/random.h"

int CSceneFrame::DisplayTime() const {
    if (displayTime >= 0) return displayTime;
    // In 64 bits: -INT_MIN does not fit an int.
    const long long range = -static_cast<long long>(displayTime);
    return 50 + static_cast<int>(platform::Random() % range);
}
