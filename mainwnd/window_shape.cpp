#include "mainwnd/window_shape.h"

#include <QRegion>
#include <QWidget>
#include <QWindow>

#include "platform/message_box.h"
#include "platform/region_data.h"
#include "platform/resources.h"

namespace {

bool Fail(QWidget* window, const char* message) {
    platform::ShowMessage(window, QString::fromLatin1(message), QStringLiteral("Init Region"));
    return false;
}

}  // namespace

// Finding a Qt resource also loads and maps it, so the steps "load" and "lock" of a resource fetch, with
// their messages "failed to load region" and "failed to lock resource memory", have no way to fail here.
bool ApplyWindowRegion(QWidget* window, int regionId) {
    const auto bytes = platform::FindResource(platform::ResourceKind::Region, regionId);
    if (!bytes) return Fail(window, "failed to find region");
    if (bytes->isEmpty()) return Fail(window, "region has an invalid size");
    const auto data = platform::ParseRegionData(*bytes);
    if (!data) return Fail(window, "failed to create a region from that data");
    const QRegion region = platform::ToQRegion(*data);
    // An empty mask would not hide the window but remove its outline and show it whole.
    if (region.isEmpty()) return Fail(window, "failed to create a region from that data");
    if (!window || !window->isWindow()) return Fail(window, "failed to set the region for that window");
    // The outline goes to the native window (its X shape, which also bounds where it takes the pointer), not
    // to the widget: a widget mask would clip every paint of the window to the outline as well, turning the
    // blit of the canvas into blending span by span, spread over Qt's thread pool.
    window->winId();
    QWindow* native = window->windowHandle();
    if (!native) return Fail(window, "failed to set the region for that window");
    native->setMask(region);
    window->update();
    return true;
}

QRegion WindowOutline(const QWidget* window) {
    const QWindow* native = window ? window->windowHandle() : nullptr;
    return native ? native->mask() : QRegion();
}

bool IsOnFrog(const QWidget* window, QPoint point) {
    if (point.y() > kFrogLowestRow || !window) return false;
    const QRegion mask = WindowOutline(window);
    return mask.boundingRect().contains(point) && mask.contains(point);
}

bool IsOnLinkArea(QPoint point) {
    return kLinkArea.contains(point);
}
