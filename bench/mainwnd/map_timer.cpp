// map_timer: starts a program and reports how long it took until its first top-level window was mapped,
// and until something was first drawn into that window, both measured from just before exec (no polling:
// the MapNotify and the DAMAGE extension's first DamageNotify). Prints
// "pid <pid> mapped_ms <ms> drawn_ms <ms>" (drawn_ms -1 when nothing was drawn within the time-out, or the
// server has no DAMAGE) and leaves the program running.
//   map_timer [--timeout SECONDS] -- PROGRAM [ARGS...]
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A window may be gone before it is looked at: that is no reason to stop timing.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    double timeoutSeconds = 30;
    if (first + 1 < argc && std::strcmp(argv[first], "--timeout") == 0) {
        timeoutSeconds = std::atof(argv[first + 1]);
        first += 2;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: map_timer [--timeout SECONDS] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "map_timer: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    int damageEvent = 0, damageError = 0;
    const bool haveDamage = XDamageQueryExtension(display, &damageEvent, &damageError);
    const Window root = DefaultRootWindow(display);
    // Top-level windows are children of the root without a window manager; with one, the frame is, and
    // the client window is mapped inside it: watch both the root's children and every new window.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Our stdout carries the result line; the program's own output goes to stderr, so a caller that
        // reads our stdout to its end does not wait for the program.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[first], argv + first);
        std::perror("map_timer: exec");
        _exit(127);
    }
    // Every window the program makes is watched for damage from its creation (some draw into a child of
    // their top-level window): a window cannot be drawn before it is mapped, so the first report after the
    // top-level's map is the first paint.
    // Input-only windows (a program's invisible pointer areas) are never drawn into and take no damage.
    std::set<Window> inputOnly;
    Window mappedWindow = 0;
    double mappedMs = -1;
    double drawnMs = -1;
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                const Window created = event.xcreatewindow.window;
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, created, &attributes) && attributes.c_class == InputOnly) {
                    inputOnly.insert(created);
                    continue;
                }
                XSelectInput(display, created, SubstructureNotifyMask);
                if (haveDamage) XDamageCreate(display, created, XDamageReportNonEmpty);
            } else if (event.type == MapNotify && !mappedWindow && !inputOnly.count(event.xmap.window)) {
                mappedMs = MillisecondsSince(start);
                mappedWindow = event.xmap.window;
            } else if (haveDamage && event.type == damageEvent + XDamageNotify && mappedWindow) {
                drawnMs = MillisecondsSince(start);
            }
        }
        if (mappedWindow && (drawnMs >= 0 || !haveDamage)) break;
        if (MillisecondsSince(start) > timeoutSeconds * 1000) {
            std::fprintf(stderr, "map_timer: %s within %.0f s\n",
                         mappedWindow ? "nothing drawn" : "no window mapped", timeoutSeconds);
            if (!mappedWindow) {
                std::printf("pid %d mapped_ms -1 drawn_ms -1\n", static_cast<int>(child));
                return 1;
            }
            break;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 50);
    }
    std::printf("pid %d mapped_ms %.1f drawn_ms %.1f\n", static_cast<int>(child), mappedMs, drawnMs);
    std::fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
