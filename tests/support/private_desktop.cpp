#include "tests/support/private_desktop.h"

#include "tests/support/xvfb_display.h"

#include <QElapsedTimer>
#include <QThread>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace plimbo_test {
namespace {

Display* D(void* display) {
    return static_cast<Display*>(display);
}

// A lost connection is the test's own doing (KillServer) or a failure the waits report: never exit().
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

pid_t Spawn(const char* program, const std::vector<std::string>& arguments, int keepFd,
            const std::string& display) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test program
    if (::getppid() != parent) ::_exit(1);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        if (keepFd != STDOUT_FILENO) ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(program, argv.data());
    ::_exit(127);
}

void Stop(int& pid, int signal) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

bool Framed(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return parent != root;
}

QString Title(Display* d, Window w) {
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(items));
    }
    if (data) XFree(data);
    if (title.isEmpty()) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) title = QString::fromLocal8Bit(name);
        if (name) XFree(name);
    }
    return title;
}

Window Find(Display* d, Window w, const QString& title) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable && Title(d, w) == title)
        return w;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) found = Find(d, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

PrivateDesktop::PrivateDesktop() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // -displayfd: the server picks a free display and names it once it accepts clients.
    xvfb_ = Spawn("Xvfb",
                  {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset"},
                  fds[1], "");
    ::close(fds[1]);
    const std::string number = ReadXvfbDisplayNumber(fds[0]);
    if (number.empty()) {
        Stop(xvfb_, SIGKILL);
        return;
    }
    name_ = QStringLiteral(":") + QString::fromStdString(number);
    XSetErrorHandler(IgnoreErrors);
    display_ = XOpenDisplay(name_.toLocal8Bit().constData());
    if (!display_) return;
    wm_ = Spawn("openbox", {"--sm-disable"}, -1, name_.toStdString());
    // openbox announces itself before it handles map requests: map probes until one is framed.
    Display* d = D(display_);
    const bool managing = WaitUntil(
        [&] {
            const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
            XMapWindow(d, probe);
            XSync(d, False);
            const bool framed = WaitUntil([&] { return Framed(d, probe); }, 200);
            XDestroyWindow(d, probe);
            XSync(d, False);
            return framed;
        },
        30000);
    if (!managing) Stop(wm_, SIGKILL);
}

PrivateDesktop::~PrivateDesktop() {
    Stop(wm_, SIGTERM);
    if (display_) XCloseDisplay(D(display_));
    Stop(xvfb_, SIGTERM);
}

QProcessEnvironment PrivateDesktop::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

void PrivateDesktop::KillServer() {
    if (display_) XCloseDisplay(D(display_));
    display_ = nullptr;
    Stop(xvfb_, SIGKILL);
    Stop(wm_, SIGKILL);
}

unsigned long PrivateDesktop::FindWindow(const QString& title, int timeoutMs) const {
    if (!display_) return 0;
    Window found = 0;
    WaitUntil([&] { return (found = Find(D(display_), DefaultRootWindow(D(display_)), title)) != 0; },
              timeoutMs);
    return found;
}

int PrivateDesktop::DarkestIn(const QRect& area) const {
    if (!display_) return -1;
    XImage* shot = XGetImage(D(display_), DefaultRootWindow(D(display_)), area.x(), area.y(),
                             static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()),
                             AllPlanes, ZPixmap);
    if (!shot) return -1;
    int darkest = 255;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            const int grey =
                static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3;
            darkest = std::min(darkest, grey);
        }
    }
    XDestroyImage(shot);
    return darkest;
}

unsigned long PrivateDesktop::FindPopup(int timeoutMs) const {
    Window found = 0;
    WaitUntil(
        [&] {
            for (const unsigned long w : StackingOrder()) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(D(display_), w, &attributes) && attributes.map_state == IsViewable &&
                    attributes.override_redirect && attributes.width > 20) {
                    found = w;
                }
            }
            return found != 0;
        },
        timeoutMs);
    return found;
}

std::optional<QPoint> PrivateDesktop::RootPosition(unsigned long window) const {
    if (!display_) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(D(display_), window, DefaultRootWindow(D(display_)), 0, 0, &x, &y, &child)) {
        return std::nullopt;
    }
    return QPoint(x, y);
}

unsigned long PrivateDesktop::TopLevelOf(unsigned long window) const {
    Window w = window;
    while (display_) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(D(display_), w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

std::vector<unsigned long> PrivateDesktop::StackingOrder() const {
    std::vector<unsigned long> order;
    if (!display_) return order;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(D(display_), DefaultRootWindow(D(display_)), &root, &parent, &children, &count)) {
        order.assign(children, children + count);
        if (children) XFree(children);
    }
    return order;
}

unsigned long PrivateDesktop::FocusWindow() const {
    Window focus = 0;
    int revert = 0;
    if (display_) XGetInputFocus(D(display_), &focus, &revert);
    return focus;
}

void PrivateDesktop::MovePointer(QPoint to) const {
    if (!display_) return;
    XTestFakeMotionEvent(D(display_), -1, to.x(), to.y(), CurrentTime);
    XSync(D(display_), False);
}

void PrivateDesktop::Button(bool press, int button) const {
    if (!display_) return;
    XTestFakeButtonEvent(D(display_), static_cast<unsigned>(button), press ? True : False, CurrentTime);
    XSync(D(display_), False);
}

void PrivateDesktop::Key(const char* keysym, bool control) const {
    if (!display_) return;
    Display* d = D(display_);
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode key = XKeysymToKeycode(d, XStringToKeysym(keysym));
    if (control) XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    if (control) XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    XSync(d, False);
}

void PrivateDesktop::Click(QPoint at, int button) const {
    MovePointer(at);
    Button(true, button);
    Button(false, button);
}

bool PrivateDesktop::Drag(unsigned long window, QPoint from, QPoint to) const {
    const std::optional<QPoint> start = RootPosition(window);
    if (!start) return false;
    const QPoint way = to - from;
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    QPoint unit(sign(way.x()), sign(way.y()));
    if (unit.isNull()) unit = QPoint(1, 0);
    // The window manager takes the move over once it has the program's request, and from then on moves the
    // window with the pointer's way from where the pointer was when it took over. Until the window moves,
    // the pointer goes to and fro by a pixel; a press that started no move (the manager could not take the
    // pointer over yet) is released and made again.
    bool followed = false;
    for (int attempt = 0; attempt < 6 && !followed; ++attempt) {
        if (attempt > 0) Button(false);
        MovePointer(from);
        Button(true);
        int i = 0;
        followed = WaitUntil(
            [&] {
                MovePointer(from + (i++ % 2 ? unit : QPoint()));
                const std::optional<QPoint> now = RootPosition(window);
                return now && *now != *start;
            },
            10000);
    }
    // Where it took over, from a larger step that no late to-and-fro can be mistaken for.
    const std::optional<QPoint> first = RootPosition(window);
    const QPoint mark = from + unit * 5;
    MovePointer(mark);
    std::optional<QPoint> marked;
    followed = followed && first &&
               WaitUntil(
                   [&] {
                       marked = RootPosition(window);
                       return marked && (*marked - *first).manhattanLength() > 2;
                   },
                   30000);
    if (!followed) {
        Button(false);
        return false;
    }
    const QPoint reference = *start + mark - *marked;
    const int steps = std::max(1, std::max(std::abs(way.x()), std::abs(way.y())) / 10);
    for (int step = 1; step <= steps && followed; ++step) {
        const QPoint at = from + way * step / steps;
        MovePointer(at);
        followed = WaitUntil([&] { return RootPosition(window) == *start + at - reference; }, 30000);
    }
    Button(false);
    return followed;
}

}  // namespace plimbo_test
