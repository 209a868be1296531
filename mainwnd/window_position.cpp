#include "mainwnd/window_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdint>

#include "settings/settings_catalogue.h"

QPoint CenteredPosition(const QSize& size, const QRect& screen) {
    return {screen.left() + (screen.width() - size.width()) / 2, screen.top() + (screen.height() - size.height()) / 2};
}

QPoint ChoosePosition(const std::optional<QPoint>& stored, const QSize& size, const QList<QRect>& screens,
                      const QRect& primary) {
    if (stored) {
        const QRect window(*stored, size);
        for (const QRect& screen : screens) {
            if (screen.intersects(window)) return *stored;
        }
    }
    return CenteredPosition(size, primary);
}

void RestoreWindowPosition(QWidget* window) {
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
    window->move(ChoosePosition(stored, window->size(), screens, primary));
}

void SaveWindowPosition(const QWidget* window) {
    const QPoint topLeft = window->frameGeometry().topLeft();
    settings::WriteInt(settings::kWndX, topLeft.x());
    settings::WriteInt(settings::kWndY, topLeft.y());
}
