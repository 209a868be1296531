#include "platform/x11_blit.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

namespace platform {
namespace {

xcb_connection_t* Connection() {
    // Asked for at each use and not stored: the result is null without an application object or on
    // a platform other than X11.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window's visual takes RGB32's bytes as they are: 24 bits deep, red, green and blue in the low three
// bytes, 32 bits a pixel, least significant byte first.
bool TakesRgb32(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    bool pixmap32 = false;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        // A server may store depth 24 in 24 or 32 bits a pixel; only the latter matches the
        // image's four-byte pixels.
        if (format.data->depth == 24) pixmap32 = format.data->bits_per_pixel == 32;
    }
    if (!pixmap32) return false;

    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    bool ok = false;
    if (attributes && geometry && geometry->depth == 24) {
        // The window's attributes give only a visual id; its class and colour masks are in the
        // connection's setup data, so the id is looked up there.
        for (auto screen = xcb_setup_roots_iterator(setup); screen.rem && !ok; xcb_screen_next(&screen)) {
            for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
                 xcb_depth_next(&depth)) {
                if (depth.data->depth != 24) continue;
                for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                     xcb_visualtype_next(&visual)) {
                    if (visual.data->visual_id != attributes->visual) continue;
                    ok = visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                         visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0x00ff00 &&
                         visual.data->blue_mask == 0x0000ff;
                }
            }
        }
    }
    // Replies belong to the caller, and either may be null after a failed request, which free
    // accepts.
    std::free(attributes);
    std::free(geometry);
    return ok;
}

}  // namespace

X11Blit::X11Blit() = default;

X11Blit::~X11Blit() {
    if (gc_ != 0) {
        // Once the application object is gone there is no connection to free it on; the server
        // drops a client's resources when its connection closes.
        if (xcb_connection_t* connection = Connection()) xcb_free_gc(connection, gc_);
    }
}

bool X11Blit::Prepare(QWidget* window) {
    const QWindow* native = window->windowHandle();
    if (!native) return false;
    // A new native window is looked at afresh.
    if (windowId_ == native->winId()) return usable_;
    // Cleared and recorded before the checks, so that a window that fails one is refused from then
    // on without asking the server again.
    usable_ = false;
    windowId_ = native->winId();
    xcb_connection_t* connection = Connection();
    if (!connection) return false;
    if (!TakesRgb32(connection, static_cast<xcb_window_t>(windowId_))) return false;
    // One context serves successive windows, since a window that gets here has depth 24.
    if (gc_ == 0) {
        gc_ = xcb_generate_id(connection);
        const uint32_t noExposures = 0;
        xcb_create_gc(connection, gc_, static_cast<xcb_window_t>(windowId_), XCB_GC_GRAPHICS_EXPOSURES,
                      &noExposures);
    }
    // The request's head takes 24 bytes.
    maxRequestBytes_ = static_cast<unsigned long>(xcb_get_maximum_request_length(connection)) * 4 - 24;
    usable_ = true;
    return true;
}

bool X11Blit::Put(QWidget* window, const QImage& image, const QRect& rect) {
    if (!window || !window->isWindow() || !window->isVisible() || image.format() != QImage::Format_RGB32 ||
        image.size() != window->size()) {
        return false;
    }
    // Qt may scale the window on its own (QT_SCALE_FACTOR, a high-density screen): then it paints. Before
    // the server exposes the window (just after its show) the pixels would be lost, and Qt paints it whole
    // then.
    const QWindow* native = window->windowHandle();
    if (window->devicePixelRatio() != 1.0 || !native || !native->isExposed() || !Prepare(window))
        return false;
    const QRect part = rect & image.rect();
    if (part.isEmpty()) return true;
    xcb_connection_t* connection = Connection();
    const auto rowBytes = static_cast<unsigned long>(part.width()) * 4;
    const int rowsPerRequest = static_cast<int>(std::max(1ul, maxRequestBytes_ / rowBytes));
    // Whole rows go as they lie in the image; a narrower part is gathered row by row first.
    const bool wholeRows =
        part.width() == image.width() && image.bytesPerLine() == static_cast<qsizetype>(rowBytes);
    for (int top = part.top(); top <= part.bottom(); top += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, part.bottom() + 1 - top);
        const size_t bytes = rowBytes * static_cast<size_t>(count);
        const uint8_t* data = image.constScanLine(top);
        if (!wholeRows) {
            gathered_.resize(bytes);
            for (int y = 0; y < count; ++y) {
                const uchar* source = image.constScanLine(top + y) + part.left() * 4;
                std::copy(source, source + rowBytes, gathered_.data() + rowBytes * static_cast<size_t>(y));
            }
            data = gathered_.data();
        }
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(windowId_), gc_,
                      static_cast<uint16_t>(part.width()), static_cast<uint16_t>(count),
                      static_cast<int16_t>(part.left()), static_cast<int16_t>(top), 0, 24,
                      static_cast<uint32_t>(bytes), data);
    }
    xcb_flush(connection);
    return true;
}

}  // namespace platform
