// map_timer: starts a program and reports how long it took until its first top-level window was mapped,
// measured from just before exec to the MapNotify the X server sends (no polling). Prints
// "pid <pid> mapped_ms <ms>" and leaves the program running.
//   map_timer [--timeout SECONDS] -- PROGRAM [ARGS...]
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <unistd.h>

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
    const Window root = DefaultRootWindow(display);
    // Top-level windows are children of the root without a window manager; with one, the frame is, and
    // the client window is mapped inside it: watch both the root's children and every new window.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Our stdout carries the result line; the program's own output goes to stderr, so a caller that
        // reads our stdout to its end does not wait for the program.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[first], argv + first);
        std::perror("map_timer: exec");
        _exit(127);
    }
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                XSelectInput(display, event.xcreatewindow.window, SubstructureNotifyMask);
            } else if (event.type == MapNotify) {
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                std::printf("pid %d mapped_ms %.1f\n", static_cast<int>(child), ms);
                std::fflush(stdout);
                XCloseDisplay(display);
                return 0;
            }
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeoutSeconds) {
            std::fprintf(stderr, "map_timer: no window mapped within %.0f s\n", timeoutSeconds);
            std::printf("pid %d mapped_ms -1\n", static_cast<int>(child));
            return 1;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 50);
    }
}
