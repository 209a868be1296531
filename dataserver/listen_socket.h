// The data server's listening socket: one handed over by systemd (socket activation, the LISTEN_FDS
// protocol), or one of its own on 127.0.0.1 with a backlog sized for bursts. Plain functions and an owning
// descriptor; any thread.
#pragma once

#include <string>

namespace dataserver {

/// The backlog of a socket of our own (the kernel caps it at net.core.somaxconn). A burst of clients waits
/// there instead of overflowing into SYN retransmits, which cost a client one to many seconds each.
inline constexpr int kListenBacklog = 4096;

/// A connection on a socket of our own is handed to the server only once its first bytes have come (or after
/// this long): connections that send nothing stay with the kernel and take no place of the server's, and a
/// good client's connection arrives with its request (TCP_DEFER_ACCEPT; a systemd socket unit says
/// DeferAcceptSec=).
inline constexpr int kDeferAcceptSeconds = 5;

/// A listening TCP socket, closed with its owner unless released.
class ListenSocket {
public:
    ListenSocket() = default;
    ListenSocket(int fd, std::string host, int port, bool passed)
        : fd_(fd), host_(std::move(host)), port_(port), passed_(passed) {}
    ~ListenSocket();
    ListenSocket(ListenSocket&& other) noexcept;
    ListenSocket& operator=(ListenSocket&& other) noexcept;
    ListenSocket(const ListenSocket&) = delete;
    ListenSocket& operator=(const ListenSocket&) = delete;

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    /// The address as it stands in a URL: "127.0.0.1", "[::1]".
    const std::string& Host() const { return host_; }
    int Port() const { return port_; }
    /// True for a socket systemd passed.
    bool Passed() const { return passed_; }
    /// Gives the descriptor to a new owner.
    int Release();

private:
    int fd_ = -1;
    std::string host_;
    int port_ = -1;
    bool passed_ = false;
};

enum class PassedSocketResult {
    kNone,    // nothing was passed (or it was meant for another process): open a socket of our own
    kPassed,  // `socket` holds the passed listening socket
    kError,   // something was passed that cannot be served; `error` says what
};

/// Takes the socket systemd passed to this process (LISTEN_PID, LISTEN_FDS; the variables are removed from
/// the environment so that nothing started later takes them for its own). One listening TCP socket (IPv4 or
/// IPv6) is served; several, or anything else, is an error.
PassedSocketResult TakePassedSocket(ListenSocket& socket, std::string& error);

/// A socket of our own on 127.0.0.1 and `port` (0: a free one), listening with kListenBacklog and
/// kDeferAcceptSeconds. False with
/// `error` for the user (a port in use says so, and what to do).
bool OpenListenSocket(int port, ListenSocket& socket, std::string& error);

}  // namespace dataserver
