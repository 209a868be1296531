#include "tests/support/x_display.h"

#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <QtGui/qguiapplication_platform.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace plimbo_test {
namespace {

// A connection of our own, apart from Qt's, for questions and synthetic input.
Display* Connection() {
    // The result of the first attempt is kept for the life of the process, a null one included, so
    // setting DISPLAY later has no effect here.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The property is read from the root window with a length of one 32-bit unit, room for one window
// id. When it is absent the call still succeeds but returns no items, hence the test on both.
bool WindowManagerPresent() {
    Display* d = Connection();
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &items, &after, &data);
    const bool present = rc == Success && items == 1;
    if (data) XFree(data);
    return present;
}

// Whether the window manager takes new windows into frames of its own. It announces itself
// (_NET_SUPPORTING_WM_CHECK) before it handles map requests, and a window mapped in between stays unmapped:
// probe windows are mapped until one is framed.
bool ManagesNewWindows() {
    Display* d = Connection();
    // Each attempt watches its probe for up to 10 x 20 ms, so 25 attempts take about 5 s before
    // giving up.
    for (int attempt = 0; attempt < 25; ++attempt) {
        const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        bool framed = false;
        for (int i = 0; i < 10 && !framed; ++i) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(d, probe, &root, &parent, &children, &count)) {
                // Framing puts the window inside one owned by the manager, so its parent is no
                // longer the root.
                framed = parent != root;
                if (children) XFree(children);
            }
            if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XDestroyWindow(d, probe);
        XSync(d, False);
        if (framed) return true;
    }
    return false;
}

}  // namespace

QString XDisplayName() {
    return qEnvironmentVariable("DISPLAY");
}

std::vector<QRect> XShapeRectangles(unsigned long xid) {
    std::vector<QRect> rects;
    int count = 0, ordering = 0;
    XRectangle* r = XShapeGetRectangles(Connection(), xid, ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i) rects.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
    if (r) XFree(r);
    return rects;
}

// The X protocol grants XGetImage only for a viewable window whose requested area lies on the
// screen, so map the window and place it fully on screen first.
QImage XWindowImage(unsigned long xid) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(Connection(), xid, &attributes)) return {};
    XImage* shot = XGetImage(Connection(), xid, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!shot) return {};
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            // The low 24 bits are taken as red, green and blue, and the top byte is set to opaque:
            // 0xC1021A becomes 0xFFC1021A.
            image.setPixel(x, y, 0xff000000u | static_cast<QRgb>(XGetPixel(shot, x, y) & 0xffffffu));
        }
    }
    XDestroyImage(shot);
    return image;
}

void XMovePointer(int x, int y) {
    XTestFakeMotionEvent(Connection(), -1, x, y, CurrentTime);
    XFlush(Connection());
}

void XButton(bool press, int button) {
    XTestFakeButtonEvent(Connection(), static_cast<unsigned>(button), press ? True : False, CurrentTime);
    XFlush(Connection());
}

// The server handles the requests of one connection in order, so the press happens at the new
// position.
void XClick(int x, int y, int button) {
    XMovePointer(x, y);
    XButton(true, button);
    XButton(false, button);
}

void XSyncServer() {
    XSync(Connection(), False);
}

QPoint XRootPosition(unsigned long xid) {
    int x = -1, y = -1;
    Window child = 0;
    if (!XTranslateCoordinates(Connection(), xid, DefaultRootWindow(Connection()), 0, 0, &x, &y, &child)) {
        return QPoint(-1, -1);
    }
    return QPoint(x, y);
}

void XSyncApplication() {
    // Qt's xcb connection belongs to an Xlib display: a round trip on it waits for everything sent before.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display()) XSync(x11->display(), False);
}

WindowManager::WindowManager() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    for (int i = 0; i < 100 && !WindowManagerPresent(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!WindowManagerPresent() || !ManagesNewWindows()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

WindowManager::~WindowManager() {
    // kill() with 0 or a negative number addresses groups of processes, so it must not be reached
    // without a child.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    XSync(Connection(), False);
}

bool XScreenshot(const QString& path) {
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"), path}) == 0;
}

}  // namespace plimbo_test
