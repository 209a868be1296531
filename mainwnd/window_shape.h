// The frog window's outline and the two hit tests of its mouse handling. The outline comes from a region
// resource (platform/region_data.h) and becomes the native window's mask: outside it the window is neither
// seen nor clicked. Free functions over the window; user-interface thread, never from inside a paint event
// (a mask change repaints the window).
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>

class QWidget;

/// The web-link area between the options and the exit button: x 85 ... 140, y 289 ... 315.
inline constexpr QRect kLinkArea{QPoint(85, 289), QPoint(140, 315)};
/// Rows below this one (the bottom strip with the buttons and the web link) never count as the frog.
inline constexpr int kFrogLowestRow = 280;

/// Gives `window` the outline of region resource `regionId` and lets it repaint. On failure shows, with the
/// caption "Init Region" and an OK button, "failed to find region" (no such resource), "region has an
/// invalid size" (no bytes), "failed to create a region from that data" (not region data, or a region
/// without any area), or "failed to set the region for that window" (no window), and returns false; the
/// window keeps the outline it had.
bool ApplyWindowRegion(QWidget* window, int regionId);

/// The outline ApplyWindowRegion gave the (top-level) window; empty before the first.
QRegion WindowOutline(const QWidget* window);

/// `point` (window coordinates) lies on the frog: at row 280 or above and inside the window's current
/// outline. False everywhere for a window without an outline.
bool IsOnFrog(const QWidget* window, QPoint point);

/// `point` lies in the web-link area (kLinkArea). The main window keeps the result in m_bOverLinkArea.
bool IsOnLinkArea(QPoint point);
