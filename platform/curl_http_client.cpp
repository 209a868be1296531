#include "platform/curl_http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <QtGlobal>

#include "platform/curl_library.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Sessions are opened only when the library could be, so everything reached from one may use it.
const CurlLibrary& Lib() {
    return *Curl();
}

// The deleters reach curl through Lib(), which dereferences the library pointer unchecked, so
// these owners may hold a handle only once OpenSession has found the library.
struct EasyDeleter {
    void operator()(CURL* handle) const { Lib().easyCleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { Lib().slistFreeAll(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// Folds ASCII letters only and ignores the locale, which is enough for HTTP header names. A text
// shorter than the prefix does not match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// The line that ends a reply's head arrives as a bare line break and becomes empty here, which is
// what HeaderLine looks for.
std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

/// What every handle of one session shares: its configuration, options and status callback.
struct SessionState {
    // A plain pointer, not ownership: the client has to live as long as requests are sent, because
    // Send asks it for injected faults.
    const CurlHttpClient* client = nullptr;
    HttpSessionConfig config;
    // Times are in milliseconds. connectRetries counts the attempts after the first, so 0 means a
    // single try; a stallTimeout of 0 switches the stall check off; requestTimeout covers all
    // attempts of one Send together.
    uint32_t connectTimeout = 30000;
    uint32_t connectBackoff = 1000;
    uint32_t connectRetries = 0;
    uint32_t stallTimeout = 30000;
    uint32_t requestTimeout = 120000;
    uint32_t maxBodySize = kDefaultMaxBodySize;
    HttpStatusCallback callback;

    /// Never throws: it runs inside curl's hooks and in destructors.
    void Report(int status, std::string_view info = {}) const noexcept {
        try {
            if (callback) callback(config.context, status, info);
        } catch (...) {
        }
    }
    bool Aborted() const { return config.abort && config.abort->Aborted(); }
    /// Pauses `ms`; true when the session was aborted before or during the pause.
    bool Pause(uint32_t ms) const {
        if (config.abort) return config.abort->WaitFor(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }
    /// The host the first connect goes to: the named proxy's, else the server's.
    std::string FirstHop(const std::string& server) const {
        if (config.accessType != kAccessProxy || config.proxyName.empty()) return server;
        std::string_view proxy = config.proxyName;
        if (const size_t scheme = proxy.find("://"); scheme != std::string_view::npos)
            proxy.remove_prefix(scheme + 3);
        return std::string(proxy.substr(0, proxy.rfind(':')));
    }
};

/// The state of the exchange a request is performing or has performed.
struct Exchange {
    std::string body;
    // Read's position in body: the bytes before it have been handed out.
    size_t readPos = 0;
    int statusCode = 0;
    std::string contentType;
    bool headComplete = false;  // the final reply's head has arrived
    bool connected = false;     // a connection stood when the request went out
    bool bodyTooLarge = false;
    bool stalled = false;
    bool stallArmed = false;
    // False until Progress has taken the byte count against which the first stall window is
    // measured.
    bool stallBaseKnown = false;
    Clock::time_point stallWindowStart;
    curl_off_t stallWindowBytes = 0;

    // Clears only what belongs to one reply. The connection and stall fields stay, since one
    // attempt can receive several replies, such as a 401 challenge followed by the real answer.
    void StartReply() {
        body.clear();
        statusCode = 0;
        contentType.clear();
        headComplete = false;
    }
};

/// One curl handle and the server it talks to; the userdata of every curl callback, so that callbacks that
/// come while the handle is cleaned up (closing its cached connection) find it alive.
struct ConnectionState {
    std::shared_ptr<SessionState> session;
    std::string server;
    uint16_t port = 80;
    bool secure = false;
    bool serverAccount = false;
    std::string userName, password;
    bool proxyAccount = false;
    std::string proxyUserName, proxyPassword;
    EasyHandle easy;
    // curl keeps the pointer given as CURLOPT_HTTPHEADER and does not copy the list, so it has to
    // live as long as the handle may perform.
    HeaderList headers;
    Exchange* exchange = nullptr;  // the request being performed, only during curl_easy_perform
    bool busy = false;             // a request is open

    ~ConnectionState() {
        session->Report(http_status::kHandleClosing);
        easy.reset();  // may call CloseSocket, which needs the members above
    }
};

// curl's hooks. No exception may leave them: each catches everything and reports failure to curl.

int ResolverStart(void*, void*, void* userdata) {
    try {
        auto* state = static_cast<ConnectionState*>(userdata);
        // When a named proxy is used, the name being looked up is the proxy's, so the report names
        // the first hop rather than the server.
        state->session->Report(http_status::kResolvingName, state->session->FirstHop(state->server));
        // A nonzero result makes curl give up before the lookup begins.
        return state->session->Aborted() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

curl_socket_t OpenSocket(void* userdata, curlsocktype purpose, curl_sockaddr* address) {
    try {
        auto* state = static_cast<ConnectionState*>(userdata);
        if (purpose == CURLSOCKTYPE_IPCXN) {
            char text[INET6_ADDRSTRLEN] = "";
            if (address->family == AF_INET) {
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr, text,
                          sizeof text);
            } else if (address->family == AF_INET6) {
                inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr, text,
                          sizeof text);
            }
            state->session->Report(http_status::kNameResolved, text);
            state->session->Report(http_status::kConnectingToServer);
        }
        const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd < 0) return CURL_SOCKET_BAD;
        if (state->session->config.abort && !state->session->config.abort->Watch(fd)) {
            ::close(fd);
            return CURL_SOCKET_BAD;
        }
        return fd;
    } catch (...) {
        return CURL_SOCKET_BAD;
    }
}

int CloseSocket(void* userdata, curl_socket_t fd) {
    auto* state = static_cast<ConnectionState*>(userdata);
    state->session->Report(http_status::kClosingConnection);
    // Unwatch has to come before close: once closed, the number can be given to an unrelated
    // descriptor, which the abort object would then still be watching.
    if (state->session->config.abort) state->session->config.abort->Unwatch(fd);
    const int result = ::close(fd);
    state->session->Report(http_status::kConnectionClosed);
    return result;
}

// curl calls this when a connection is ready, new or reused, and the request is about to go out.
// It divides the connect phase from the transfer phase: Send uses connected to tell a connect that
// timed out from a reply that did.
int PreRequest(void* userdata, char*, char*, int, int) {
    try {
        auto* state = static_cast<ConnectionState*>(userdata);
        if (Exchange* exchange = state->exchange) {
            exchange->connected = true;
            exchange->StartReply();  // a request sent again after a challenge gets a reply of its own
            // The stall clock starts here, so time spent on the name lookup and on connecting does
            // not count as a stall.
            exchange->stallArmed = true;
            exchange->stallBaseKnown = false;
            exchange->stallWindowStart = Clock::now();
        }
        state->session->Report(http_status::kConnectedToServer);
        state->session->Report(http_status::kSendingRequest);
        return CURL_PREREQFUNC_OK;
    } catch (...) {
        return CURL_PREREQFUNC_ABORT;
    }
}

size_t HeaderLine(char* data, size_t size, size_t count, void* userdata) {
    const size_t length = size * count;
    try {
        auto* state = static_cast<ConnectionState*>(userdata);
        Exchange* exchange = state->exchange;
        if (!exchange) return length;
        const std::string_view line = TrimLineEnd(std::string_view(data, length));
        if (StartsWithNoCase(line, "HTTP/")) {
            exchange->StartReply();
            const size_t blank = line.find(' ');
            if (blank != std::string_view::npos) {
                int code = 0;
                for (size_t i = blank + 1; i < line.size() && line[i] >= '0' && line[i] <= '9' && code < 1000;
                     ++i)
                    code = code * 10 + (line[i] - '0');
                exchange->statusCode = code;
            }
            state->session->Report(http_status::kRequestSent);
            state->session->Report(http_status::kReceivingResponse);
        } else if (line.empty()) {
            if (exchange->statusCode >= 200) {
                exchange->headComplete = true;
                state->session->Report(http_status::kResponseReceived);
            }
        } else if (StartsWithNoCase(line, "Content-Type:")) {
            std::string_view value = line.substr(13);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            exchange->contentType = std::string(value);
        }
        return length;
    } catch (...) {
        return 0;
    }
}

/// Room for the size the reply announces, at once: growing step by step copies a large body several times
/// over and touches nearly twice its memory. Never more than the body limit (a longer reply fails anyway);
/// a size that cannot be had is no failure, the body then grows as it comes.
void ReserveAnnounced(const ConnectionState& state, std::string& body) noexcept {
    curl_off_t announced = -1;
    // curl gives -1 when the reply announced no length; then nothing is reserved.
    if (Lib().easyGetinfo(state.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK ||
        announced <= 0) {
        return;
    }
    try {
        body.reserve(size_t(std::min<curl_off_t>(announced, state.session->maxBodySize)));
    } catch (...) {
    }
}

// Collects the body in memory. Returning less than the length received stops the transfer with
// CURLE_WRITE_ERROR.
size_t BodyData(char* data, size_t size, size_t count, void* userdata) {
    const size_t length = size * count;
    try {
        auto* state = static_cast<ConnectionState*>(userdata);
        Exchange* exchange = state->exchange;
        if (!exchange) return length;
        // Counts what really arrives, since a reply need not announce its length. With a limit of
        // 1000 and 900 bytes stored, a block of 100 still fits and one of 101 fails. bodyTooLarge
        // lets ErrorOf tell this case from other write errors.
        if (exchange->body.size() + length > state->session->maxBodySize) {
            exchange->bodyTooLarge = true;
            return 0;
        }
        // Done before the first block only; later blocks find the body already filled.
        if (exchange->body.empty()) ReserveAnnounced(*state, exchange->body);
        exchange->body.append(data, length);
        return length;
    } catch (...) {
        return 0;  // out of memory: the transfer fails
    }
}

// curl calls this repeatedly during a transfer, also while no data moves, which makes it the place
// to notice an abort or a stall. A nonzero result ends the transfer with
// CURLE_ABORTED_BY_CALLBACK; the stalled flag tells ErrorOf which of the two it was.
int Progress(void* userdata, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    try {
        auto* state = static_cast<ConnectionState*>(userdata);
        if (state->session->Aborted()) return 1;
        Exchange* exchange = state->exchange;
        if (!exchange || !exchange->stallArmed) return 0;
        const curl_off_t moved = downloaded + uploaded;
        const Clock::time_point now = Clock::now();
        // The first call after PreRequest only records the starting count, so bytes moved earlier
        // in the same transfer do not count towards the new window.
        if (!exchange->stallBaseKnown) {
            exchange->stallBaseKnown = true;
            exchange->stallWindowBytes = moved;
            return 0;
        }
        const uint32_t window = state->session->stallTimeout;
        if (window == 0) return 0;
        if (now - exchange->stallWindowStart < std::chrono::milliseconds(window)) return 0;
        // Under 1 byte per second over the window (and at least one byte in a window under a second).
        const curl_off_t needed = std::max<curl_off_t>(1, window / 1000);
        // The default window of 30000 ms asks for 30 bytes. If it began at 1000 bytes, 1029 at its
        // end is a stall, while 1030 passes and the next window begins from there. A window of 500
        // ms asks for 1 byte.
        if (moved - exchange->stallWindowBytes < needed) {
            exchange->stalled = true;
            return 1;
        }
        exchange->stallWindowStart = now;
        exchange->stallWindowBytes = moved;
        return 0;
    } catch (...) {
        return 1;
    }
}

class CurlRequest final : public HttpRequest {
public:
    // Claims the connection until the destructor runs. Two open requests would share one curl
    // handle and one exchange pointer, so OpenRequest refuses while busy is set.
    explicit CurlRequest(std::shared_ptr<ConnectionState> connection) : connection_(std::move(connection)) {
        connection_->busy = true;
        connection_->session->Report(http_status::kHandleCreated);
    }
    ~CurlRequest() override {
        connection_->busy = false;
        connection_->session->Report(http_status::kHandleClosing);
    }

    void SetObject(std::string_view object) { object_ = object; }

    bool SetMethod(std::string_view method, std::string form) override {
        if (sent_ || (method != "GET" && method != "POST" && method != "DELETE")) return false;
        if (method != "POST" && !form.empty()) return false;
        method_ = method;
        form_ = std::move(form);
        return true;
    }

    // Blocks until the reply is complete or has failed, and works once per request. Success means
    // that a reply arrived, whatever its status: a 404 also returns kNone, and the caller has to
    // look at StatusCode.
    int Send() override {
        if (sent_) return http_error::kIncorrectHandleState;
        sent_ = true;
        ConnectionState& conn = *connection_;
        const SessionState& session = *conn.session;
        if (!Configure()) return http_error::kInternalError;

        // One deadline serves the whole call, and attempts and back-off pauses use it up together.
        // With 120000 ms allowed and 50000 ms gone, the next attempt gets 70000 ms.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(session.requestTimeout);
        const std::string firstHop = session.FirstHop(conn.server);
        int error = http_error::kNone;
        for (uint32_t attempt = 0;; ++attempt) {
            if (session.Aborted()) {
                error = http_error::kOperationCancelled;
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                error = http_error::kTimeout;
                break;
            }
            // Each attempt starts clean; a connected or stalled flag left by the previous one
            // would mislead the checks below and ErrorOf.
            exchange_ = Exchange{};
            bool connectFailed = false;
            // An injected fault takes the place of the network: the status reports up to the
            // failure are made, but curl is not called.
            const HttpFault fault = session.client ? session.client->FaultFor(firstHop) : HttpFault::kNone;
            if (fault == HttpFault::kNameNotResolved) {
                session.Report(http_status::kResolvingName, firstHop);
                error = http_error::kNameNotResolved;
            } else if (fault == HttpFault::kConnectTimeout) {
                session.Report(http_status::kResolvingName, firstHop);
                session.Report(http_status::kConnectingToServer);
                // Waits as long as a connect may take, but not past the deadline: with a
                // connectTimeout of 30000 ms and 12000 ms left, it waits 12000 ms.
                const uint32_t wait = std::min<uint32_t>(session.connectTimeout, uint32_t(left.count()));
                error = session.Pause(wait) ? http_error::kOperationCancelled : http_error::kTimeout;
                connectFailed = error == http_error::kTimeout;
            } else {
                // Limits the whole transfer to what remains, so it is set anew for each attempt.
                // The check above guarantees a positive value, which matters because curl takes 0
                // as no limit.
                Lib().easySetopt(conn.easy.get(), CURLOPT_TIMEOUT_MS, long(left.count()));
                // The hooks may touch exchange_ only during easyPerform. Outside it they find null
                // here and leave the exchange alone.
                conn.exchange = &exchange_;
                const CURLcode code = Lib().easyPerform(conn.easy.get());
                conn.exchange = nullptr;
                error = ErrorOf(code);
                connectFailed = code == CURLE_COULDNT_CONNECT ||
                                (code == CURLE_OPERATION_TIMEDOUT && !exchange_.connected);
            }
            // Only a failed connect is tried again; once a request may have reached the server, it
            // is not repeated, and a name that does not resolve ends the loop too. With
            // connectRetries at 2 there are three attempts, numbered 0 to 2.
            if (error == http_error::kNone || !connectFailed || attempt >= session.connectRetries) break;
            if (session.Pause(session.connectBackoff)) {
                error = http_error::kOperationCancelled;
                break;
            }
        }
        // For example, when the connection breaks halfway through the body of a 200 reply, Send
        // returns kNone, Read hands out the bytes that came, and then Read returns the error.
        // kRequestComplete is not reported in that case.
        if (error != http_error::kNone && exchange_.headComplete) {
            // The head came through: the caller sees the status and meets the failure while reading.
            readError_ = error;
            error = http_error::kNone;
        }
        if (error == http_error::kNone) {
            received_ = true;
            if (readError_ == http_error::kNone) session.Report(http_status::kRequestComplete);
        }
        return error;
    }

    int StatusCode() const override { return received_ ? exchange_.statusCode : 0; }
    std::string ContentType() const override { return received_ ? exchange_.contentType : std::string(); }

    // Call it until count is 0; the result of that last call tells whether the body was complete.
    // A body of 10 bytes read with a size of 4 gives 4, 4, 2 and then 0. Further calls repeat that
    // last answer.
    int Read(char* buffer, size_t size, size_t& count) override {
        count = 0;
        if (!received_) return http_error::kIncorrectHandleState;
        const size_t left = exchange_.body.size() - exchange_.readPos;
        if (left == 0) {
            // All of it was handed out (or the caller gives up on this reply): the caller holds its own copy,
            // so this one goes now rather than with the request. (Assigning "" would keep the buffer.)
            std::string().swap(exchange_.body);
            exchange_.readPos = 0;
            return readError_;
        }
        count = std::min(size, left);
        std::memcpy(buffer, exchange_.body.data() + exchange_.readPos, count);
        exchange_.readPos += count;
        return http_error::kNone;
    }

private:
    bool Configure() {
        ConnectionState& conn = *connection_;
        const SessionState& session = *conn.session;
        CURL* easy = conn.easy.get();
        std::string host = conn.server;
        if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
        const std::string url = std::string(conn.secure ? "https://" : "http://") + host + ":" +
                                std::to_string(conn.port) + object_;

        bool ok = Lib().easySetopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
        Lib().easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        Lib().easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        Lib().easySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        Lib().easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
        // The handle belongs to the connection and serves its next request too: each request sets its method.
        Lib().easySetopt(easy, CURLOPT_HTTPGET, 1L);
        Lib().easySetopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
        if (method_ == "POST") {
            Lib().easySetopt(easy, CURLOPT_POSTFIELDS, form_.c_str());
            Lib().easySetopt(easy, CURLOPT_POSTFIELDSIZE, long(form_.size()));
        } else if (method_ == "DELETE") {
            Lib().easySetopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        }
        Lib().easySetopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        Lib().easySetopt(easy, CURLOPT_USERAGENT, session.config.agent.c_str());
        Lib().easySetopt(easy, CURLOPT_HTTPHEADER, conn.headers.get());
        Lib().easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(session.connectTimeout));
        Lib().easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(session.maxBodySize));
        if (session.config.accessType == kAccessProxy) {
            Lib().easySetopt(easy, CURLOPT_PROXY, session.config.proxyName.c_str());
            Lib().easySetopt(easy, CURLOPT_NOPROXY, "");
        } else {
            // No proxy set: curl reads http_proxy, https_proxy and no_proxy, the system's own settings.
            Lib().easySetopt(easy, CURLOPT_PROXY, nullptr);
            Lib().easySetopt(easy, CURLOPT_NOPROXY, nullptr);
        }
        // More than one scheme allowed: curl first asks without credentials and answers only a challenge,
        // choosing the safest scheme offered. An account without a user name is none (curl would answer
        // with an empty one, "Basic Og==").
        if (conn.serverAccount && !conn.userName.empty()) {
            Lib().easySetopt(easy, CURLOPT_USERNAME, conn.userName.c_str());
            Lib().easySetopt(easy, CURLOPT_PASSWORD, conn.password.c_str());
            Lib().easySetopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        }
        if (conn.proxyAccount && !conn.proxyUserName.empty()) {
            Lib().easySetopt(easy, CURLOPT_PROXYUSERNAME, conn.proxyUserName.c_str());
            Lib().easySetopt(easy, CURLOPT_PROXYPASSWORD, conn.proxyPassword.c_str());
            Lib().easySetopt(easy, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY));
        }
        void* data = &conn;
        Lib().easySetopt(easy, CURLOPT_RESOLVER_START_FUNCTION, ResolverStart);
        Lib().easySetopt(easy, CURLOPT_RESOLVER_START_DATA, data);
        Lib().easySetopt(easy, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
        Lib().easySetopt(easy, CURLOPT_OPENSOCKETDATA, data);
        Lib().easySetopt(easy, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
        Lib().easySetopt(easy, CURLOPT_CLOSESOCKETDATA, data);
        Lib().easySetopt(easy, CURLOPT_PREREQFUNCTION, PreRequest);
        Lib().easySetopt(easy, CURLOPT_PREREQDATA, data);
        Lib().easySetopt(easy, CURLOPT_HEADERFUNCTION, HeaderLine);
        Lib().easySetopt(easy, CURLOPT_HEADERDATA, data);
        Lib().easySetopt(easy, CURLOPT_WRITEFUNCTION, BodyData);
        Lib().easySetopt(easy, CURLOPT_WRITEDATA, data);
        Lib().easySetopt(easy, CURLOPT_NOPROGRESS, 0L);
        Lib().easySetopt(easy, CURLOPT_XFERINFOFUNCTION, Progress);
        Lib().easySetopt(easy, CURLOPT_XFERINFODATA, data);
        return ok;
    }

    // The order matters. An abort can surface as almost any curl code, depending on what it
    // interrupted, so it is asked about first. The exchange flags come next, because they name a
    // cause that the code alone does not; only what is left goes to the general table.
    int ErrorOf(CURLcode code) const {
        if (code == CURLE_OK) return http_error::kNone;
        if (connection_->session->Aborted()) return http_error::kOperationCancelled;
        if (code == CURLE_ABORTED_BY_CALLBACK && exchange_.stalled) return http_error::kTimeout;
        if (code == CURLE_WRITE_ERROR && exchange_.bodyTooLarge) return http_error::kNotEnoughMemory;
        long osErrno = 0;
        Lib().easyGetinfo(connection_->easy.get(), CURLINFO_OS_ERRNO, &osErrno);
        return HttpErrorFromCurlCode(code, osErrno);
    }

    std::shared_ptr<ConnectionState> connection_;
    std::string object_;
    std::string method_ = "GET";
    std::string form_;  // the POST body; curl reads it during Send
    Exchange exchange_;
    bool sent_ = false;
    bool received_ = false;
    // A failure that came after the head, kept until Read has handed out the bytes that did
    // arrive.
    int readError_ = http_error::kNone;
};

class CurlConnection final : public HttpConnection {
public:
    explicit CurlConnection(std::shared_ptr<ConnectionState> state) : state_(std::move(state)) {}

    // The account is stored with the connection and reaches curl in the next Send, so it applies
    // to that request and to later ones on this connection.
    void SetServerAccount(std::string_view userName, std::string_view password) override {
        state_->serverAccount = true;
        state_->userName = userName;
        state_->password = password;
    }
    void SetProxyAccount(std::string_view userName, std::string_view password) override {
        state_->proxyAccount = true;
        state_->proxyUserName = userName;
        state_->proxyPassword = password;
    }
    HttpOpened<HttpRequest> OpenRequest(std::string_view object) override {
        if (state_->busy) return {nullptr, http_error::kIncorrectHandleState};
        // The leading slash is required because Configure appends the object directly to the port
        // number in the URL.
        if (object.empty() || object.front() != '/') return {nullptr, http_error::kInvalidUrl};
        auto request = std::make_unique<CurlRequest>(state_);
        request->SetObject(object);
        return {std::move(request), http_error::kNone};
    }

private:
    std::shared_ptr<ConnectionState> state_;
};

class CurlSession final : public HttpSession {
public:
    explicit CurlSession(std::shared_ptr<SessionState> state) : state_(std::move(state)) {}
    // Handles that outlive their session report nothing more.
    ~CurlSession() override { state_->callback = nullptr; }

    void SetOption(HttpOption option, uint32_t value) override {
        switch (option) {
            case HttpOption::kConnectTimeout:
                state_->connectTimeout = value;
                break;
            case HttpOption::kConnectBackoff:
                state_->connectBackoff = value;
                break;
            case HttpOption::kConnectRetries:
                state_->connectRetries = value;
                break;
            case HttpOption::kStallTimeout:
                state_->stallTimeout = value;
                break;
            case HttpOption::kRequestTimeout:
                state_->requestTimeout = value;
                break;
            case HttpOption::kMaxBodySize:
                state_->maxBodySize = value;
                break;
        }
    }
    void EnableStatusCallback(HttpStatusCallback callback) override {
        state_->callback = std::move(callback);
    }

    HttpOpened<HttpConnection> GetHttpConnection(std::string_view server, uint16_t port,
                                                 bool secure) override {
        if (server.empty() || server.find_first_of("/?#@ \t\r\n") != std::string_view::npos)
            return {nullptr, http_error::kInvalidUrl};
        auto state = std::make_shared<ConnectionState>();
        state->session = state_;
        state->server = server;
        state->port = port;
        state->secure = secure;
        state->easy.reset(Lib().easyInit());
        if (!state->easy) return {nullptr, http_error::kInternalError};
        // Bypass every cache on the way; curl's own "Accept: */*" goes, as no accept types are given.
        curl_slist* list = Lib().slistAppend(nullptr, "Pragma: no-cache");
        if (list) state->headers.reset(list);
        if (list && !Lib().slistAppend(list, "Cache-Control: no-cache")) list = nullptr;
        if (list && !Lib().slistAppend(list, "Accept:")) list = nullptr;
        if (!list) return {nullptr, http_error::kInternalError};
        state_->Report(http_status::kHandleCreated);
        return {std::make_unique<CurlConnection>(std::move(state)), http_error::kNone};
    }

private:
    std::shared_ptr<SessionState> state_;
};

}  // namespace

int HttpErrorFromCurlCode(int curlCode, long osErrno) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_OK:
            return http_error::kNone;
        case CURLE_URL_MALFORMAT:
            return http_error::kInvalidUrl;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return http_error::kNameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return http_error::kCannotConnect;
        case CURLE_OPERATION_TIMEDOUT:
            return http_error::kTimeout;
        case CURLE_ABORTED_BY_CALLBACK:
            return http_error::kOperationCancelled;
        case CURLE_UNSUPPORTED_PROTOCOL:  // our URLs are http or https: this is an HTTP/0.9 reply
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
            return http_error::kInvalidServerResponse;
        case CURLE_PARTIAL_FILE:
            return http_error::kConnectionAborted;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return osErrno == ECONNRESET ? http_error::kConnectionReset : http_error::kConnectionAborted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_USE_SSL_FAILED:
            return http_error::kSecurityChannelError;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return http_error::kInvalidCa;
        case CURLE_BAD_CONTENT_ENCODING:
            return http_error::kDecodingFailed;
        case CURLE_OUT_OF_MEMORY:
        case CURLE_FILESIZE_EXCEEDED:
            return http_error::kNotEnoughMemory;
        default:
            return http_error::kInternalError;
    }
}

CurlHttpClient::CurlHttpClient() = default;

CurlHttpClient::~CurlHttpClient() = default;

HttpOpened<HttpSession> CurlHttpClient::OpenSession(const HttpSessionConfig& config) {
    if (config.accessType != kAccessPreconfig && config.accessType != kAccessProxy)
        return {nullptr, http_error::kInternalError};
    std::string error;
    if (!Curl(&error)) {
        static std::once_flag said;
        // The warning appears once per process, however often opening a session fails for this
        // reason; the callers get the error each time.
        std::call_once(said, [&error] { qWarning("No HTTP client: %s", error.c_str()); });
        return {nullptr, http_error::kInternalError};
    }
    auto state = std::make_shared<SessionState>();
    state->client = this;
    state->config = config;
    return {std::make_unique<CurlSession>(std::move(state)), http_error::kNone};
}

// The host is compared exactly, letter case included, with the first hop of a request: for a
// session with a named proxy that is the proxy's host, not the server's. Setting kNone removes the
// entry.
void CurlHttpClient::InjectFault(const std::string& host, HttpFault fault) {
    std::lock_guard lock(mutex_);
    if (fault == HttpFault::kNone) {
        faults_.erase(host);
    } else {
        faults_[host] = fault;
    }
}

void CurlHttpClient::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Send asks before every attempt, so a fault injected or cleared during a back-off pause counts
// from the next attempt. The lock allows that change to come from another thread.
HttpFault CurlHttpClient::FaultFor(const std::string& host) const {
    std::lock_guard lock(mutex_);
    const auto it = faults_.find(host);
    return it == faults_.end() ? HttpFault::kNone : it->second;
}

}  // namespace platform
