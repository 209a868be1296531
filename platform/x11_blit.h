// Puts a part of an RGB32 image straight into a top-level widget's X window, past Qt's backing store. The
// frog's animation changes a small rectangle a few times a second; handing that to Qt's repaint costs a
// paint event, a copy into the backing store and a round trip to the X server for its shared memory, all
// of which cost more than the pixels themselves. Only where the pixels can go as they are: the xcb platform,
// no scaling, an exposed 24-bit true-colour window on a little-endian server; elsewhere the caller repaints
// the Qt way. User-interface thread.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

class QWidget;

namespace platform {

class X11Blit {
public:
    X11Blit();
    ~X11Blit();
    X11Blit(const X11Blit&) = delete;
    X11Blit& operator=(const X11Blit&) = delete;

    /// Copies `rect` of `image` (QImage::Format_RGB32, the window's size) to the same place in `window`'s
    /// native window and returns true, or does nothing and returns false when that is not possible here.
    bool Put(QWidget* window, const QImage& image, const QRect& rect);

private:
    bool Prepare(QWidget* window);

    unsigned long windowId_ = 0;  // the native window Prepare looked at last (0: none yet)
    bool usable_ = false;         // whether pixels can go to it as they are
    unsigned int gc_ = 0;
    unsigned long maxRequestBytes_ = 0;
    std::vector<uint8_t> gathered_;  // the rows of a part narrower than the image, kept between frames
};

}  // namespace platform
