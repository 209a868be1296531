// Where the X server has a top-level window now. Qt learns of a move the window manager makes (a drag it
// runs) only when the manager's configure notice arrives, which may come after the program acts on the
// move's end; the server's answer is never late. User-interface thread.
#pragma once

#include <QPoint>
#include <optional>

class QWidget;

namespace platform {

/// The top-left corner of the window manager's frame around `window` (the window itself when it has no
/// frame) on the desktop, in the window's device-independent pixels; nothing off X11 or for a window that
/// has no native window yet.
std::optional<QPoint> ServerFramePosition(const QWidget* window);

}  // namespace platform
