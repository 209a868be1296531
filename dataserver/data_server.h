// The HTTP side of the data server: answers GET and HEAD with the data files below the base path (behind
// HTTP Basic authentication when an account is configured), the product page at "/", 404 for every other
// path and 405 for every other method. An event-driven server (libmicrohttpd: one epoll thread) with every
// resource bounded: connections in all and per address, memory per connection, the time a
// request may take to arrive, idle connections, and no request body is ever read. Owned by main() (or a
// test); Listen and Run on one thread, Stop from any thread; the answers are made on the server's thread,
// the request deadline is kept by a watchdog thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dataserver/data_file_store.h"
#include "dataserver/listen_socket.h"
#include "dataserver/place_service.h"
#include "dataserver/server_account.h"

namespace dataserver {

/// The realm of the authentication challenge.
inline constexpr std::string_view kRealm = "Plimbo weather data";
/// The content type of the data files (the program accepts any type that contains "text").
inline constexpr std::string_view kDataContentType = "text/plain; charset=windows-1252";

/// Threads that serve the connections, each an epoll loop. Measured (bench/dataserver/http_bench.sh, ab -c
/// 200 without keep-alive on loopback): one thread answers about 20 000 requests/s, two 15 000, four 12 000,
/// eight 8 000: every thread wakes for each new connection on the shared listening socket, and they contend
/// for it and for the connection table. An answer is a copy from memory (or a read of a cached file), never a
/// wait.
inline constexpr unsigned kServerThreads = 1;
/// Open connections in all (see kEvictionGrace for the one beyond).
inline constexpr std::size_t kMaxConnections = 4096;
/// Open connections from one client address: half of the whole, so one address never takes every connection.
inline constexpr std::size_t kMaxConnectionsPerAddress = kMaxConnections / 2;
/// Memory of one connection: its request line and headers, and the headers of its answer. A request head
/// that does not fit is answered 431 (or 414 for the request line).
inline constexpr std::size_t kConnectionMemoryBytes = 16 * 1024;
/// At a limit, the connection that has waited longest for its request (of the same address, or of all) is
/// closed to make room for the new one, once it has waited this long (0: at once); a new connection is
/// refused only when none can make room. A good client sends its request at once, so a flood of idle or
/// trickling connections from its address (on loopback every local user is 127.0.0.1) never locks it out: it
/// would have to wait while thousands of newer connections arrive. Measured: 5000 idle or 3000 trickling
/// connections from 127.0.0.1, reopened as fast as they are closed, and every good request answered (with a
/// grace of a second, two thirds of them were refused: the flood takes every slot the moment it frees).
inline constexpr std::chrono::milliseconds kEvictionGrace{0};
/// From the moment a connection is open (or has had its last answer), its next request must have arrived
/// whole within this time; slower ones are cut off, however steadily their bytes trickle in.
inline constexpr std::chrono::milliseconds kRequestDeadline{5000};
/// A connection on which nothing moves for this long is closed (idle keep-alive, a reader that stalls).
inline constexpr std::chrono::seconds kIdleTimeout{3};
/// Refused requests are counted and summed up in one log line at most this often.
inline constexpr std::chrono::milliseconds kRefusalSummaryPeriod{60000};
/// Place requests answered at once (each waits for the geocoder on a thread of its own); more get 503.
inline constexpr std::size_t kPlaceCallsAtOnce = 4;
/// What the whole process holds at most, whatever the load: every connection at its memory limit and its
/// bookkeeping, two versions of the ten data files, the program itself.
inline constexpr std::size_t kProcessMemoryCapBytes = 128 * 1024 * 1024;

/// The limits a server runs with; tests shorten the times.
struct ServerLimits {
    std::size_t maxConnections = kMaxConnections;
    std::size_t maxConnectionsPerAddress = kMaxConnectionsPerAddress;
    std::chrono::milliseconds evictionGrace = kEvictionGrace;
    std::chrono::milliseconds requestDeadline = kRequestDeadline;
    std::chrono::seconds idleTimeout = kIdleTimeout;
    std::chrono::milliseconds refusalSummaryPeriod = kRefusalSummaryPeriod;
};

/// The limits as --help states them: one paragraph, unwrapped.
std::string LimitsText();

struct DataServerConfig {
    std::string basePath = "/plimbo/";     // starts and ends in '/'
    std::optional<ServerAccount> account;  // none: the files are served to anyone
    int cityCount = 0;                     // for the product page
    bool bundledSample = true;             // for the product page
    bool liveSource = false;               // for the product page: the files come from Open-Meteo
    ServerLimits limits;
    /// Finding and adding places (GET <base>search?name=&language=, GET <base>places, POST
    /// <base>places?id=<geocoder id> or ?name=&country=&latitude=&longitude=, DELETE <base>places/<city id>);
    /// none: those paths are 404, as on a server without the search. Changes are taken only from a client
    /// on this machine (loopback) or one that carries the account; with an account, every request needs it.
    std::shared_ptr<PlaceService> places;
    /// With it, one line per answered request (address, method, path, status) goes to `log`.
    bool accessLog = false;
    /// Receives the server's log lines: failures, the summary of refused requests and (with accessLog) the
    /// requests; never a credential. Called from the server's threads, one call at a time.
    std::function<void(std::string_view)> log;
};

class DataServer {
public:
    /// `files` may be shared with whatever replaces them (a live refresher).
    DataServer(DataServerConfig config, std::shared_ptr<const DataFileSource> files);
    /// Stops serving if Run has not (call only when Run is not running).
    ~DataServer();
    DataServer(const DataServer&) = delete;
    DataServer& operator=(const DataServer&) = delete;

    /// Starts serving on `socket` (passed by systemd or opened by OpenListenSocket). False with `error` when
    /// the server cannot start; the socket is closed then.
    bool Listen(ListenSocket socket, std::string& error);
    /// OpenListenSocket on 127.0.0.1 and `port` (0: a free port), then Listen. Returns the port, or -1.
    int Bind(int port);
    /// Returns when Stop is called (at once when it was called before). False when the server was not
    /// listening.
    bool Run();
    /// Makes Run return soon, also when called before Run. Any thread.
    void Stop();

    /// Where the data files are served, e.g. "http://127.0.0.1:8417/plimbo/" (after Listen).
    std::string BaseUrl() const;
    /// Connections open now (for tests that wait for the server to have taken theirs).
    std::size_t OpenConnections() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace dataserver
