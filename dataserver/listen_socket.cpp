#include "dataserver/listen_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace dataserver {
namespace {

void MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The host and port a listening socket is bound to, as they stand in a URL. A socket bound to every address
// is reached on the loopback one.
bool DescribeBound(int fd, std::string& host, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        if (v4->sin_addr.s_addr == htonl(INADDR_ANY)) v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        host = text;
        port = ntohs(v4->sin_port);
        return true;
    }
    if (address.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        if (IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr)) v6->sin6_addr = in6addr_loopback;
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        host = "[" + std::string(text) + "]";
        port = ntohs(v6->sin6_port);
        return true;
    }
    return false;
}

}  // namespace

ListenSocket::~ListenSocket() {
    if (fd_ >= 0) close(fd_);
}

ListenSocket::ListenSocket(ListenSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      host_(std::move(other.host_)),
      port_(other.port_),
      passed_(other.passed_) {}

ListenSocket& ListenSocket::operator=(ListenSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        host_ = std::move(other.host_);
        port_ = other.port_;
        passed_ = other.passed_;
    }
    return *this;
}

int ListenSocket::Release() {
    return std::exchange(fd_, -1);
}

PassedSocketResult TakePassedSocket(ListenSocket& socket, std::string& error) {
    const int count = sd_listen_fds(1);
    if (count == 0) return PassedSocketResult::kNone;
    if (count < 0) {
        error = std::string("cannot take the sockets systemd passed: ") + std::strerror(-count);
        return PassedSocketResult::kError;
    }
    if (count > 1) {
        error = "systemd passed " + std::to_string(count) +
                " sockets; the socket unit must pass one (a single ListenStream=)";
        for (int fd = SD_LISTEN_FDS_START; fd < SD_LISTEN_FDS_START + count; ++fd) close(fd);
        return PassedSocketResult::kError;
    }
    const int fd = SD_LISTEN_FDS_START;
    std::string host;
    int port = -1;
    if (sd_is_socket_inet(fd, AF_UNSPEC, SOCK_STREAM, 1, 0) <= 0 || !DescribeBound(fd, host, port)) {
        error =
            "the socket systemd passed is no listening TCP socket; the socket unit needs ListenStream= "
            "with an address and port";
        close(fd);
        return PassedSocketResult::kError;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    MakeNonBlocking(fd);
    socket = ListenSocket(fd, std::move(host), port, true);
    return PassedSocketResult::kPassed;
}

bool OpenListenSocket(int port, ListenSocket& socket, std::string& error) {
    const std::string where = "127.0.0.1:" + std::to_string(port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = "cannot listen on " + where + ": " + std::strerror(errno);
        return false;
    }
    ListenSocket owned(fd, "127.0.0.1", port, false);
    // SO_REUSEADDR lets a restart bind while old connections linger in TIME_WAIT; without SO_REUSEPORT a port
    // that another server listens on stays an error instead of two servers sharing the requests.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int why = errno;
        if (why == EADDRINUSE) {
            error = "cannot listen on " + where +
                    ": the port is in use (another plimbo-dataserver or another program listens there); stop "
                    "that one, or choose another port with --port (0 picks a free one)";
        } else {
            error = "cannot listen on " + where + ": " + std::strerror(why);
        }
        return false;
    }
    setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &kDeferAcceptSeconds, sizeof kDeferAcceptSeconds);
    if (listen(fd, kListenBacklog) != 0) {
        error = "cannot listen on " + where + ": " + std::strerror(errno);
        return false;
    }
    std::string host;
    int bound = -1;
    if (!DescribeBound(fd, host, bound)) {
        error = "cannot listen on " + where + ": " + std::strerror(errno);
        return false;
    }
    socket = ListenSocket(owned.Release(), std::move(host), bound, false);
    return true;
}

}  // namespace dataserver
