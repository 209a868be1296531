// The HTTP client the download worker uses: sessions, connections to one server, GET requests whose body is
// read in chunks, status callbacks and error numbers in the style the transfer code has always used. This
// header is the seam: the program holds only these interfaces; CurlHttpClient (curl_http_client.h) is the
// real one, and tests put fakes in its place. A session and everything opened from it belong to one thread at
// a time (the worker); only HttpAbortSignal is meant to be used from another thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace platform {

/// Error numbers of failed operations. 0 is success; the others keep the numbers of the internet errors the
/// program was written against, so that "12002" means a time-out everywhere.
namespace http_error {
inline constexpr int kNone = 0;
inline constexpr int kNotEnoughMemory = 8;    // also: the reply body is larger than the body limit
inline constexpr int kTimeout = 12002;        // connect time-out, a stalled reply, the request limit
inline constexpr int kInternalError = 12004;  // anything the table below has no better number for
inline constexpr int kInvalidUrl = 12005;
inline constexpr int kNameNotResolved = 12007;     // the server's (or the proxy's) name
inline constexpr int kOperationCancelled = 12017;  // HttpAbortSignal::Abort
inline constexpr int kIncorrectHandleState =
    12019;                                        // a second request on a busy connection, Read before Send
inline constexpr int kCannotConnect = 12029;      // refused or unreachable
inline constexpr int kConnectionAborted = 12030;  // closed in the middle of the exchange
inline constexpr int kConnectionReset = 12031;    // reset by the peer
inline constexpr int kInvalidCa = 12045;          // https: the certificate is not trusted
inline constexpr int kInvalidServerResponse = 12152;  // nothing, or no HTTP/1.x, came back
inline constexpr int kSecurityChannelError = 12157;   // https: the TLS handshake failed
inline constexpr int kDecodingFailed = 12175;         // a content encoding that cannot be undone
}  // namespace http_error

/// Progress codes passed to the status callback. The curl client reports 10, 11, 20, 21, 30, 31, 40, 41,
/// 50, 51, 60, 70 and 100; 110 and 200 exist for other clients (redirects are never followed).
namespace http_status {
inline constexpr int kResolvingName = 10;  // info: the host name
inline constexpr int kNameResolved = 11;   // info: the address it resolved to
inline constexpr int kConnectingToServer = 20;
inline constexpr int kConnectedToServer = 21;
inline constexpr int kSendingRequest = 30;
inline constexpr int kRequestSent = 31;
inline constexpr int kReceivingResponse = 40;
inline constexpr int kResponseReceived = 41;
inline constexpr int kClosingConnection = 50;
inline constexpr int kConnectionClosed = 51;
inline constexpr int kHandleCreated = 60;
inline constexpr int kHandleClosing = 70;
inline constexpr int kRequestComplete = 100;
inline constexpr int kRedirect = 110;
inline constexpr int kStateChange = 200;
}  // namespace http_status

/// How a session reaches the network.
inline constexpr int kAccessPreconfig = 0;  // the system's own settings: http_proxy, https_proxy, no_proxy
inline constexpr int kAccessProxy = 3;      // through the proxy named in the session's configuration

/// Session options (SetOption). Times are milliseconds.
enum class HttpOption {
    kConnectTimeout,  // one connect attempt, name look-up included; default 30000
    kConnectBackoff,  // the pause before a further connect attempt; default 1000
    kConnectRetries,  // further connect attempts after a refused or timed-out connect; default 0
    kStallTimeout,    // a reply slower than 1 byte/s over this long fails with kTimeout; default 30000
    kRequestTimeout,  // a whole Send, connect attempts included, at most this long; default 120000
    kMaxBodySize,     // bytes; a larger reply body fails with kNotEnoughMemory; default 64 MiB
};

inline constexpr uint32_t kDefaultMaxBodySize = 64u * 1024u * 1024u;

/// Stops what a worker is doing in the HTTP client from another thread: every operation of a session made
/// with this signal then ends at once with kOperationCancelled (a blocked socket is shut down; a wait
/// between connect attempts returns). Once aborted it stays aborted. Thread-safe.
class HttpAbortSignal {
public:
    void Abort();
    bool Aborted() const { return aborted_.load(); }

    /// For client implementations: keeps a socket so that Abort can shut it down. False when the signal has
    /// already been given; the caller then must not use the socket. Unwatch before closing it.
    bool Watch(int fd);
    void Unwatch(int fd);

    /// Waits up to `ms`; true when the signal was given (at once or during the wait).
    bool WaitFor(uint32_t ms) const;

private:
    std::atomic<bool> aborted_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable woken_;  // notified by Abort
    std::unordered_set<int> sockets_;        // guarded by mutex_
};

/// Receives progress: the session's context value, a code of http_status and its information text (the
/// host name, an address, or empty). Called on the thread that runs the operation, in the middle of it.
using HttpStatusCallback = std::function<void(uint32_t context, int status, std::string_view info)>;

struct HttpSessionConfig {
    std::string agent;     // sent whole as the value of the User-Agent header
    uint32_t context = 0;  // passed back to the status callback
    int accessType = kAccessPreconfig;
    std::string proxyName;                   // "host:port", used with kAccessProxy
    std::shared_ptr<HttpAbortSignal> abort;  // optional
};

/// A handle that was opened, or the error that kept it from opening.
template <typename T>
struct HttpOpened {
    std::unique_ptr<T> handle;
    int error = http_error::kNone;
};

/// One GET request. The reply's head is known after Send; the body is then read in chunks.
class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    /// Sends the request (answering an authentication challenge with the connection's accounts) and
    /// receives the reply's head. 0, or the error. A failure after the head has arrived is reported by the
    /// Read that reaches it, after the bytes that came before it.
    virtual int Send() = 0;
    /// Makes the request a POST of `form` (application/x-www-form-urlencoded) or, with an empty form and
    /// `method` "DELETE", a DELETE. Call before Send; false for a method the client cannot send.
    virtual bool SetMethod(std::string_view method, std::string form) {
        return method == "GET" && form.empty();
    }
    /// The reply's status code; 0 when none was received.
    virtual int StatusCode() const = 0;
    /// The value of the reply's Content-Type header as it came; "" when there is none.
    virtual std::string ContentType() const = 0;
    /// Copies up to `size` bytes of the body into `buffer` and sets `count` to their number, 0 at the end.
    /// Returns 0, or the error (nothing is copied then).
    virtual int Read(char* buffer, size_t size, size_t& count) = 0;
};

/// A connection to one server. Accounts given here are sent only when the server (or the proxy) asks for
/// authentication, with the safest scheme it offers; never before. An account with an empty user name is no
/// account: nothing is sent.
class HttpConnection {
public:
    virtual ~HttpConnection() = default;
    virtual void SetServerAccount(std::string_view userName, std::string_view password) = 0;
    virtual void SetProxyAccount(std::string_view userName, std::string_view password) = 0;
    /// A GET request for `object` (the path, beginning with "/"), HTTP/1.0, bypassing every cache. One
    /// request at a time: a second while the first is alive fails with kIncorrectHandleState.
    virtual HttpOpened<HttpRequest> OpenRequest(std::string_view object) = 0;
};

class HttpSession {
public:
    virtual ~HttpSession() = default;
    virtual void SetOption(HttpOption option, uint32_t value) = 0;
    /// Starts reporting progress to `callback` (an empty one stops it).
    virtual void EnableStatusCallback(HttpStatusCallback callback) = 0;
    /// A connection to `server` on `port`, https when `secure`; the network is reached by the requests.
    virtual HttpOpened<HttpConnection> GetHttpConnection(std::string_view server, uint16_t port,
                                                         bool secure) = 0;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpOpened<HttpSession> OpenSession(const HttpSessionConfig& config) = 0;
};

/// The process-wide curl client.
HttpClient& DefaultHttpClient();

}  // namespace platform
