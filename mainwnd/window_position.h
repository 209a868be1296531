// Where the frog window stands: the position stored in CQuendrikDlg/WndX, WndY, checked against the whole
// desktop (every screen), and the centred default. User-interface thread.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

/// The centred position of a window of `size` on `screen`: (width - window width) / 2, likewise down,
/// truncated toward zero.
QPoint CenteredPosition(const QSize& size, const QRect& screen);

/// The position to use: `stored` when a window of `size` there overlaps any of `screens`; otherwise (nothing
/// stored, or a position on no screen) the centred position on `primary`.
QPoint ChoosePosition(const std::optional<QPoint>& stored, const QSize& size, const QList<QRect>& screens,
                      const QRect& primary);

/// Moves `window` to its stored position (or the centred one) without changing its size, z-order or focus.
void RestoreWindowPosition(QWidget* window);

/// Stores the window's top-left screen corner as WndX and WndY.
void SaveWindowPosition(const QWidget* window);
