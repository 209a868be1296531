// Test peers for the HTTP client and the download worker, each a private instance on 127.0.0.1 with an
// ephemeral port: a scripted server whose connection handler the test writes (wrong content types, resets,
// stalls, trickles), nginx serving files behind auth_basic, and tinyproxy as a real proxy. Also a helper
// that runs the calling thread's event loop until a condition holds. Used from the test's main thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plimbo_test {

/// Runs the event loop of the calling thread until `done` holds or `limit` passed (a guard against a hang,
/// not a measured time). Returns `done()`.
bool PumpEventsUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(30));

/// A folder below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    /// Writes `content` to Path()/relative, making the folders on the way.
    void Write(const std::string& relative, std::string_view content) const;

private:
    std::string path_;
};

/// A listening socket on 127.0.0.1 with a port the kernel chose.
class ListeningSocket {
public:
    ListeningSocket();
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    int Fd() const { return fd_; }
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

/// An HTTP server on one thread that hands each connection, with the request head it sent, to the test's
/// handler, one connection after another. Records every request head.
class ScriptedServer {
public:
    class Connection {
    public:
        const std::string& Request() const { return request_; }
        /// Writes all of `data`; false when the peer is gone.
        bool Write(std::string_view data);
        /// Closes with a reset (RST) instead of an orderly close.
        void Reset();
        /// Waits until the peer closes (or the server stops, or `limit` passes).
        void WaitForPeerClose(std::chrono::milliseconds limit = std::chrono::seconds(30));
        /// Sleeps `duration` unless the server stops first; false when it stopped.
        bool Sleep(std::chrono::milliseconds duration);

    private:
        friend class ScriptedServer;
        Connection(int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {}
        int fd_;
        int stopFd_;
        std::string request_;
    };
    using Handler = std::function<void(Connection&)>;

    explicit ScriptedServer(Handler handler);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    uint16_t Port() const { return socket_.Port(); }
    /// "http://127.0.0.1:<port><path>"
    std::string Url(std::string_view path) const;
    std::vector<std::string> Requests() const;

    /// A complete HTTP/1.0 reply with Content-Length.
    static std::string Reply(int status, std::string_view contentType, std::string_view body,
                             std::string_view extraHeaders = {});
    /// A handler that answers every request with the same reply and closes.
    static Handler Answer(std::string reply);

private:
    void Serve();

    ListeningSocket socket_;
    Handler handler_;
    int stopPipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;  // guarded by mutex_
    std::thread thread_;
};

/// A child process, ended (SIGTERM, then SIGKILL) when this goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    /// Starts `argv` with `environment` added to ours, handing down `inheritFd` (or -1) open.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
               int inheritFd = -1);
    bool Running();
    void Stop();

private:
    pid_t pid_ = -1;
};

/// nginx serving files (path below the root -> content), text/plain for .txt, text/html for .htm,
/// application/octet-stream otherwise. Everything below /plimbo/ is behind auth_basic with `users`.
class NginxServer {
public:
    NginxServer(std::map<std::string, std::string> files, std::map<std::string, std::string> users);
    ~NginxServer();
    /// Starts nginx; the error text on failure.
    bool Start(std::string& error);
    uint16_t Port() const { return socket_.Port(); }
    std::string Url(std::string_view path) const;
    /// The access log: one line "<request line>|<status>|<user>" per request.
    std::vector<std::string> AccessLog() const;

private:
    TempFolder folder_;
    ListeningSocket socket_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> users_;
    ChildProcess process_;
};

/// tinyproxy on its own port, with an account when `userName` is not empty. Its log records each request.
class TinyproxyServer {
public:
    TinyproxyServer(std::string userName = {}, std::string password = {});
    ~TinyproxyServer();
    bool Start(std::string& error);
    uint16_t Port() const { return port_; }
    std::string Log() const;

private:
    TempFolder folder_;
    std::string userName_, password_;
    uint16_t port_ = 0;
    ChildProcess process_;
};

/// True when `program` can be found on the PATH, in /usr/sbin or /sbin (or at the path given).
bool ProgramExists(const std::string& program);
/// Where ProgramExists found `program`; empty when nowhere. ChildProcess starts programs from there.
std::string ProgramPath(const std::string& program);

}  // namespace plimbo_test
