// Where the frog window stands: the position stored in CQuendrikDlg/WndX, WndY, checked against the whole
// desktop (every screen), and the centred default. User-interface thread.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <optional>

class QWidget;

/// The centred position of a window of `size` on `screen`: (width - window width) / 2, likewise down,
/// truncated toward zero.
QPoint CenteredPosition(const QSize& size, const QRect& screen);

/// How much of the frog's outline (in pixels) a stored position must leave on the screens: a square of 32
/// pixels, enough to find the frog and grab it.
inline constexpr qint64 kGrabbableArea = 32 * 32;

/// The pixels of `region`.
qint64 Area(const QRegion& region);

/// The position to use: `stored` when at least kGrabbableArea pixels of `outline` (window coordinates; empty:
/// the whole window of `size`) lie on `screens` there; otherwise (nothing stored, or a position that leaves
/// too little of the frog on the desktop) the centred position on `primary`.
QPoint ChoosePosition(const std::optional<QPoint>& stored, const QSize& size, const QList<QRect>& screens,
                      const QRect& primary, const QRegion& outline = QRegion());

/// The outline of region resource `regionId` (window coordinates); empty when there is none.
QRegion RegionOutline(int regionId);

/// Moves `window` to its stored position (or the centred one) without changing its size, z-order or focus;
/// `outline` (empty: the one the window has, WindowOutline) decides whether enough of it would be on a
/// screen.
void RestoreWindowPosition(QWidget* window, const QRegion& outline = QRegion());

/// Stores the window's top-left screen corner as WndX and WndY.
void SaveWindowPosition(const QWidget* window);
/// Stores `topLeft` (a window's top-left screen corner) as WndX and WndY.
void SaveWindowPosition(QPoint topLeft);
