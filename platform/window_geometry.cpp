#include "platform/window_geometry.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#include <xcb/xcb.h>

namespace platform {

std::optional<QPoint> ServerFramePosition(const QWidget* window) {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window || !window->windowHandle() || !window->testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    // Up the tree to the root's child: the manager's frame, or the window itself.
    xcb_window_t frame = static_cast<xcb_window_t>(window->winId());
    xcb_window_t root = 0;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr);
        if (!tree) return std::nullopt;
        root = tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        frame = parent;
    }
    xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, frame, root, 0, 0), nullptr);
    if (!where) return std::nullopt;
    const QPoint native(where->dst_x, where->dst_y);
    std::free(where);
    const qreal ratio = window->windowHandle()->devicePixelRatio();
    if (ratio == 1.0) return native;
    return QPoint(static_cast<int>(std::lround(native.x() / ratio)),
                  static_cast<int>(std::lround(native.y() / ratio)));
}

}  // namespace platform
