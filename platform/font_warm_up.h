// Reads the font configuration on a thread of its own while the program connects to the display. Loading
// fontconfig's configuration (dozens of XML files) is the largest single step before the frog can draw its
// first text; Qt then finds it loaded and goes on at once. Create one at the start of main, before the
// application object; it waits for the thread when it goes.
#pragma once

#include <thread>

namespace platform {

class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace platform
