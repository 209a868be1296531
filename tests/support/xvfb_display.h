// Test support: the display an Xvfb started with -displayfd picked. It writes the number to that descriptor
// once it accepts clients, so test programs starting servers at the same moment never meet on one display.
// Header only, for the X11 test main and the private desktops.
#pragma once

#include <string>

#include <poll.h>
#include <unistd.h>

namespace plimbo_test {

/// Reads the display number from `fd` (waiting up to 30 s: a loaded machine may start many servers at once)
/// and closes it. "" when the server wrote none: no Xvfb, or one that could not start.
inline std::string ReadXvfbDisplayNumber(int fd) {
    std::string number;
    pollfd ready{fd, POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&ready, 1, 30000) > 0) {
        char buffer[16];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.find_first_not_of("0123456789") != std::string::npos) return {};
    return number;
}

}  // namespace plimbo_test
