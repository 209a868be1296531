#include "mainwnd/window_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdint>

#include "mainwnd/window_shape.h"
#include "platform/region_data.h"
#include "platform/resources.h"
#include "settings/settings_catalogue.h"

QPoint CenteredPosition(const QSize& size, const QRect& screen) {
    return {screen.left() + (screen.width() - size.width()) / 2,
            screen.top() + (screen.height() - size.height()) / 2};
}

qint64 Area(const QRegion& region) {
    qint64 area = 0;
    for (const QRect& r : region) area += qint64(r.width()) * r.height();
    return area;
}

QPoint ChoosePosition(const std::optional<QPoint>& stored, const QSize& size, const QList<QRect>& screens,
                      const QRect& primary, const QRegion& outline) {
    if (stored) {
        QRegion desktop;
        for (const QRect& screen : screens) desktop += screen;
        const QRegion frog =
            (outline.isEmpty() ? QRegion(QRect(QPoint(0, 0), size)) : outline).translated(*stored);
        if (Area(frog & desktop) >= kGrabbableArea) return *stored;
    }
    return CenteredPosition(size, primary);
}

QRegion RegionOutline(int regionId) {
    const auto bytes = platform::FindResource(platform::ResourceKind::Region, regionId);
    if (!bytes || bytes->isEmpty()) return {};
    const auto data = platform::ParseRegionData(*bytes);
    return data ? platform::ToQRegion(*data) : QRegion();
}

void RestoreWindowPosition(QWidget* window, const QRegion& outline) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->geometry();
    const QScreen* primaryScreen = QGuiApplication::primaryScreen();
    const QRect primary = primaryScreen ? primaryScreen->geometry() : QRect(0, 0, 1024, 768);

    // A default no screen coordinate can have tells an absent key from a stored one.
    constexpr int kAbsent = INT32_MIN;
    const int x = settings::ReadInt(settings::kWndX, kAbsent);
    const int y = settings::ReadInt(settings::kWndY, kAbsent);
    std::optional<QPoint> stored;
    if (x != kAbsent && y != kAbsent) stored = QPoint(x, y);
    window->move(ChoosePosition(stored, window->size(), screens, primary,
                                outline.isEmpty() ? WindowOutline(window) : outline));
}

void SaveWindowPosition(const QWidget* window) {
    SaveWindowPosition(window->frameGeometry().topLeft());
}

void SaveWindowPosition(QPoint topLeft) {
    settings::WriteInt(settings::kWndX, topLeft.x());
    settings::WriteInt(settings::kWndY, topLeft.y());
}
