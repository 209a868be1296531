// Test support: a plain TCP connection to a server on loopback, for requests no HTTP client library would
// send (a trickle of header bytes, a half-close, a head without its body). One test thread uses it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace dataserver_test {

/// Generous: only a broken server makes a test wait this long.
inline constexpr std::chrono::milliseconds kRawLimit{30000};

class RawConnection {
public:
    /// Connects to `port` on 127.0.0.1, from the loopback address `from`.
    explicit RawConnection(int port, const char* from = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return connected_; }
    bool Send(std::string_view bytes);
    /// Half-close: the server reads the end of the request, the connection stays open for the answer.
    void CloseWrite();
    /// Everything the server sends until it closes the connection (or `limit` passes: then `closed` is
    /// false).
    std::string ReadUntilClosed(bool& closed, std::chrono::milliseconds limit = kRawLimit);
    /// Reads until an answer's head and as many body bytes as its Content-Length have come; the text read.
    std::string ReadAnswer(std::chrono::milliseconds limit = kRawLimit);

private:
    int fd_ = -1;
    bool connected_ = false;
};

/// The status of an HTTP answer ("HTTP/1.1 200 OK..." gives 200), or 0.
int StatusOf(std::string_view answer);

}  // namespace dataserver_test
