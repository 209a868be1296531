#include "platform/font_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace platform {

// FcInit loads the default configuration once per process; a second call (Qt's) returns at once, and two at
// the same time are safe (one of the two results is kept).
FontConfigWarmUp::FontConfigWarmUp() : thread_([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform
