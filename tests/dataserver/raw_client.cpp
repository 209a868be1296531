#include "tests/dataserver/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace dataserver_test {

RawConnection::RawConnection(int port, const char* from) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    // The port is chosen at connect, as for any client (a port chosen at bind is never one whose earlier
    // connection lingers in TIME_WAIT, and a test that opens many would run out of them).
    const int yes = 1;
    setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) close(fd_);
}

bool RawConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void RawConnection::CloseWrite() {
    shutdown(fd_, SHUT_WR);
}

namespace {

enum class Received { kSome, kNothing, kEnd };

// Waits up to `limit` for bytes on `fd` and appends what came: kSome, kNothing (the time ran out, or an
// error), or kEnd (the peer closed or reset the connection).
Received ReceiveSome(int fd, std::string& text, std::chrono::milliseconds limit) {
    while (true) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(limit.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Received::kNothing;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Received::kEnd;
        text.append(buffer, static_cast<std::size_t>(n));
        return Received::kSome;
    }
}

}  // namespace

std::string RawConnection::ReadUntilClosed(bool& closed, std::chrono::milliseconds limit) {
    std::string text;
    closed = false;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Polled at least once, also with no time left.
        const auto left =
            std::max(std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()),
                     std::chrono::milliseconds(0));
        const Received got = ReceiveSome(fd_, text, left);
        if (got == Received::kEnd) closed = true;
        if (got != Received::kSome) return text;
    }
}

std::string RawConnection::ReadAnswer(std::chrono::milliseconds limit) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        const std::size_t head = text.find("\r\n\r\n");
        if (head != std::string::npos) {
            std::size_t length = 0;
            const std::size_t field = text.find("Content-Length: ");
            if (field != std::string::npos && field < head)
                length = std::strtoul(text.c_str() + field + 16, nullptr, 10);
            if (text.size() >= head + 4 + length) return text;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return text;
        if (ReceiveSome(fd_, text, left) != Received::kSome) return text;
    }
}

int StatusOf(std::string_view answer) {
    if (!answer.starts_with("HTTP/1.") || answer.size() < 12) return 0;
    return std::atoi(std::string(answer.substr(9, 3)).c_str());
}

}  // namespace dataserver_test
