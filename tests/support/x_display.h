// Test support for tests that need a real X server: the X11 test main starts a private Xvfb before the Qt
// application (which then runs on the xcb platform), and these helpers ask the server what it shows:
// window shapes, stacking, pointer and clicks (XTest), and a window manager (openbox) on demand.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace plimbo_test {

/// The DISPLAY of the private Xvfb (":N").
QString XDisplayName();

/// The bounding-shape rectangles of window `xid` as the X server keeps them (XShapeGetRectangles), in
/// window coordinates.
std::vector<QRect> XShapeRectangles(unsigned long xid);

/// Moves the pointer to screen point (x, y) and, when `click`, presses and releases button 1 there.
void XMovePointer(int x, int y);
void XClick(int x, int y, int button = 1);
/// Presses or releases button 1 at the pointer.
void XButton(bool press, int button = 1);

/// Waits until the server has handled every request sent so far on the tests' own connection.
void XSyncServer();
/// Waits until the server has handled every request the Qt application's connection sent so far: what Qt
/// painted and what a direct blit put there (the tests' own connection knows nothing of those).
void XSyncApplication();

/// Runs openbox on the private display for the lifetime of the object (waits until it manages windows).
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Running() const { return pid_ > 0; }

private:
    int pid_ = -1;
};

/// What window `xid` shows (XGetImage of its whole area), as RGB32; a null image when it cannot be read.
QImage XWindowImage(unsigned long xid);

/// Writes the whole screen as a PNG (ImageMagick's import, which reads what the server composes).
bool XScreenshot(const QString& path);

}  // namespace plimbo_test
