// Test support for tests that run the real program on a desktop of their own: a private Xvfb with openbox,
// which the test may also kill while the program runs (as a session's end or a crashed server does), and
// questions to that server about the program's windows (found by title, their position on the root, the
// stacking order of the window manager's frames) and synthetic pointer input. Every wait is for the state
// itself, with time-outs that only matter when something is wrong. Test thread only.
#pragma once

#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace plimbo_test {

/// Waits until `done` holds, checking every few milliseconds; false after `timeoutMs`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

class PrivateDesktop {
public:
    /// Starts Xvfb (1280x1024) and openbox and waits until openbox frames new windows.
    PrivateDesktop();
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    /// Whether the server and the window manager run (false when Xvfb or openbox is missing).
    bool Running() const { return display_ != nullptr && wm_ > 0; }
    /// The environment of a program on this desktop: ours with DISPLAY and the xcb platform.
    QProcessEnvironment Environment() const;

    /// Kills the X server at once (SIGKILL), as when the session's server goes away.
    void KillServer();

    /// The viewable window titled `title` (any depth below the root), waiting up to `timeoutMs`; 0 if none.
    unsigned long FindWindow(const QString& title, int timeoutMs = 30000) const;
    /// The darkest grey level (0 black to 255 white) of the screen's pixels in `area` (root coordinates), as
    /// the server composes them; -1 when they cannot be read.
    int DarkestIn(const QRect& area) const;
    /// A viewable override-redirect child of the root (a menu, a popup), waiting up to `timeoutMs`; 0 if
    /// none.
    unsigned long FindPopup(int timeoutMs = 30000) const;
    /// The top-left corner of window `window` on the root, as the server has it now.
    std::optional<QPoint> RootPosition(unsigned long window) const;
    /// The window manager's frame (the root's child) that holds `window`; `window` itself when unframed.
    unsigned long TopLevelOf(unsigned long window) const;
    /// The root's children from bottom to top.
    std::vector<unsigned long> StackingOrder() const;
    /// The window that has the input focus.
    unsigned long FocusWindow() const;

    /// Presses and releases the key of `keysym` ("Down", "Return", "space", "Tab"), with Control when asked.
    void Key(const char* keysym, bool control = false) const;
    void MovePointer(QPoint to) const;
    void Button(bool press, int button = 1) const;
    void Click(QPoint at, int button = 1) const;
    /// Presses button 1 at `from` on `window` and moves the pointer to `to` in steps of about 10 pixels;
    /// after each step it waits until the window has followed the pointer (the window manager runs the move),
    /// then releases. The window ends near `to - from` away (a few pixels less: the manager takes over a
    /// little after the press). False when the window did not follow.
    bool Drag(unsigned long window, QPoint from, QPoint to) const;

private:
    void* display_ = nullptr;  // Display*, ours
    int xvfb_ = -1;
    int wm_ = -1;
    QString name_;
};

}  // namespace plimbo_test
