// The HTTP side of the data server: answers GET and HEAD on 127.0.0.1 with the data files below the base
// path (behind HTTP Basic authentication when an account is configured), the product page at "/", 404 for
// every other path and 405 for every other method. Owned by main() (or a test); Bind and Run on one thread,
// Stop from any thread; the handlers run on the HTTP library's worker threads.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dataserver/data_file_store.h"
#include "dataserver/server_account.h"

namespace httplib {
class Server;
}

namespace dataserver {

/// The realm of the authentication challenge.
inline constexpr std::string_view kRealm = "Plimbo weather data";
/// The content type of the data files (the program accepts any type that contains "text").
inline constexpr std::string_view kDataContentType = "text/plain; charset=windows-1252";

struct DataServerConfig {
    std::string basePath = "/plimbo/";     // starts and ends in '/'
    std::optional<ServerAccount> account;  // none: the files are served to anyone
    int cityCount = 0;                     // for the product page
    bool bundledSample = true;             // for the product page
    bool liveSource = false;               // for the product page: the files come from Open-Meteo
    /// Receives one line per request (address, method, path, status) and never a credential. Called from
    /// the worker threads, one call at a time.
    std::function<void(std::string_view)> log;
};

class DataServer {
public:
    /// `files` may be shared with whatever replaces them (a live refresher).
    DataServer(DataServerConfig config, std::shared_ptr<const DataFileSource> files);
    /// Call only when Run is not running (Stop, then wait for Run to return).
    ~DataServer();
    DataServer(const DataServer&) = delete;
    DataServer& operator=(const DataServer&) = delete;

    /// Binds 127.0.0.1 and `port` (0: a free port). Returns the port bound, or -1 (errno tells why).
    int Bind(int port);
    /// Serves until Stop. False when the server could not serve at all.
    bool Run();
    /// Makes Run return soon, also when called before Run has begun to listen. Any thread.
    void Stop();

    /// Where the data files are served, e.g. "http://127.0.0.1:8417/plimbo/" (after Bind).
    std::string BaseUrl() const;

private:
    void Answer(const std::string& method, const std::string& path, const std::string& authorization,
                std::string& body, std::string& contentType, int& status, bool& challenge) const;

    const DataServerConfig config_;
    const std::shared_ptr<const DataFileSource> files_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = -1;
    std::string productPage_;  // built at Bind, when the address is known
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
};

}  // namespace dataserver
