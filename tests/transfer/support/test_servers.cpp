#include "tests/transfer/support/test_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace plimbo_test {
namespace {

using Clock = std::chrono::steady_clock;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so the log
// readers built on this return no text instead of failing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes one connection attempt and closes it at once. On loopback a port without a listener
// refuses immediately, so the caller can poll this in a short loop.
bool ConnectsTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

/// A port that was free a moment ago (for programs that cannot take a socket handed down).
uint16_t FreePort() {
    // The probe's destructor closes the socket on return, which frees the port for the program
    // about to bind it. Another process may take it in between, which is why the caller tries more
    // than once.
    ListeningSocket probe;
    return probe.Port();
}

}  // namespace

// The condition is tested before the first round, so one that already holds costs no event
// processing. It runs on the calling thread between rounds, so it may read state that the event
// handlers change on that thread without a lock.
bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done() && Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        // Without this pause the loop would spin at full load whenever the event queue is empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked again instead of returning false, so a condition that came true in the last round
    // before the limit still counts.
    return done();
}

TempFolder::TempFolder() {
    // mkdtemp replaces the six X in place, so the string must be writable, and afterwards it holds
    // the real folder name that becomes path_.
    std::string pattern = (std::filesystem::temp_directory_path() / "plimbo-peer-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor. A folder that cannot be removed is left behind silently.
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& relative, std::string_view content) const {
    const std::filesystem::path path = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(path.parent_path());
    // Truncating lets a later call replace a file, as each new tinyproxy attempt does with its
    // configuration and log.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
}

ListeningSocket::ListeningSocket() {
    // Close-on-exec keeps the socket out of child processes. ChildProcess::Start lifts that for
    // the one descriptor it is told to hand down.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the initialisation, which asks the kernel for a free port. getsockname
    // below reads back the number it chose.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
}

ListeningSocket::~ListeningSocket() {
    if (fd_ >= 0) ::close(fd_);
}

// --- ScriptedServer

bool ScriptedServer::Connection::Write(std::string_view data) {
    // send may take only part of the data, so the loop drops what was accepted and sends the rest.
    // Empty data returns true without a call.
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return. Without it SIGPIPE would end
        // the whole test process.
        const ssize_t written = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (written <= 0) return false;
        data.remove_prefix(size_t(written));
    }
    return true;
}

void ScriptedServer::Connection::Reset() {
    // Lingering switched on with a time of 0 makes close drop unsent data and send RST instead of
    // FIN.
    linger option{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    ::close(fd_);
    // Tells Serve that the descriptor is gone, so that it neither shuts it down nor closes it a
    // second time. A later Write fails and returns false.
    fd_ = -1;
}

// Incoming bytes are read and thrown away, so a peer that is still sending does not count as
// closed. An end of stream or a receive error does.
void ScriptedServer::Connection::WaitForPeerClose(std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    char buffer[512];
    while (fd_ >= 0 && Clock::now() < end) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // Waiting in slices of 50 ms lets the loop look at the limit again even when neither
        // descriptor has news.
        if (::poll(fds, 2, 50) < 0) return;
        if (fds[1].revents) return;
        if (fds[0].revents) {
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
        }
    }
}

bool ScriptedServer::Connection::Sleep(std::chrono::milliseconds duration) {
    pollfd stop{stopFd_, POLLIN, 0};
    // poll returns 0 when the time ran out undisturbed. The stop byte gives 1 and an error gives
    // -1, and both yield false, so a handler looping on this ends.
    return ::poll(&stop, 1, int(duration.count())) == 0;
}

ScriptedServer::ScriptedServer(Handler handler) : handler_(std::move(handler)) {
    // The pipe must exist before the thread starts, because Serve polls its read end from the
    // first round on.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
    const char stop = 's';
    // The byte is left in the pipe, so it wakes the current poll and every later one. The join has
    // to come before the pipe's ends are closed, since the thread polls them until it returns.
    [[maybe_unused]] const ssize_t ignored = ::write(stopPipe_[1], &stop, 1);
    thread_.join();
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::string ScriptedServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + std::string(path);
}

std::vector<std::string> ScriptedServer::Requests() const {
    // Serve appends on its own thread while the test asks from another, so the list is copied
    // under the lock.
    std::lock_guard lock(mutex_);
    return requests_;
}

// extraHeaders goes in verbatim, so each header in it must bring its own line end. A body of "no"
// gives "Content-Length: 2", and an empty contentType leaves that header out altogether.
std::string ScriptedServer::Reply(int status, std::string_view contentType, std::string_view body,
                                  std::string_view extraHeaders) {
    std::string reply = "HTTP/1.0 " + std::to_string(status) + " Status\r\n";
    if (!contentType.empty()) reply += "Content-Type: " + std::string(contentType) + "\r\n";
    reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    reply += extraHeaders;
    reply += "Connection: close\r\n\r\n";
    reply += body;
    return reply;
}

ScriptedServer::Handler ScriptedServer::Answer(std::string reply) {
    // The reply is moved into the handler, which therefore owns its text for as long as the server
    // keeps the handler.
    return [reply = std::move(reply)](Connection& connection) { connection.Write(reply); };
}

// The server's thread. Handlers run here, so a value shared between a handler and the test's main
// thread needs its own synchronisation.
void ScriptedServer::Serve() {
    for (;;) {
        pollfd fds[2] = {{socket_.Fd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Looked at before the listening socket, so a stop wins over a connection that is already
        // waiting.
        if (fds[1].revents) return;
        const int fd = ::accept4(socket_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Connection connection(fd, stopPipe_[0]);
        // The request head, up to the blank line (or whatever came before the peer gave up).
        char buffer[4096];
        // Reads until the blank line that ends a request head, which may arrive in several pieces.
        // Bytes received after it in the same read stay in the recorded text.
        while (connection.request_.find("\r\n\r\n") == std::string::npos) {
            pollfd in[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            // A silent peer is given up after 10 seconds. Whatever has arrived by then, even
            // nothing, is still recorded and passed to the handler.
            if (::poll(in, 2, 10000) <= 0 || in[1].revents) break;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            connection.request_.append(buffer, size_t(got));
        }
        {
            // Recorded before the handler runs, so a test can see the request while the handler is
            // still stalling. The lock is released first, so a long handler does not block
            // Requests().
            std::lock_guard lock(mutex_);
            requests_.push_back(connection.request_);
        }
        if (handler_) handler_(connection);
        // A handler that called Reset has closed the socket already. Otherwise the sending side is
        // shut first, which shows the peer the end of the reply.
        if (connection.fd_ >= 0) {
            ::shutdown(connection.fd_, SHUT_WR);
            // Drains the peer's remaining bytes and gives it two seconds to close. Closing with
            // unread input could send a reset and cost the peer the end of the reply.
            connection.WaitForPeerClose(std::chrono::seconds(2));
            ::close(connection.fd_);
        }
    }
}

// --- ChildProcess

ChildProcess::~ChildProcess() {
    Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         int inheritFd) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
    env.insert(env.end(), environment.begin(), environment.end());
    // Found as ProgramExists finds it, so that a peer in /usr/sbin starts for a user whose PATH lacks it.
    std::string program = argv.empty() ? std::string() : ProgramPath(argv[0]);
    if (program.empty()) return false;
    std::vector<char*> args, envp;
    args.push_back(program.data());
    for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, 0);
    posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    if (inheritFd >= 0) {
        // dup2 onto itself clears close-on-exec in the child only.
        posix_spawn_file_actions_adddup2(&actions, inheritFd, inheritFd);
    }
    const int result = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(devnull);
    if (result != 0) pid_ = -1;
    return pid_ > 0;
}

bool ChildProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // This call also reaps a child that has ended. Forgetting the id then keeps Stop from
    // signalling a process that may have been given the same number.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void ChildProcess::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // 0 means still running. The child gets five seconds to react to SIGTERM, looked at every 5
    // ms. SIGKILL cannot be ignored, so the wait after it may block without a limit.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}

// As given when it names a folder, else the first PATH folder that has it, then /usr/sbin and /sbin (where
// nginx and tinyproxy live, and which a normal user's PATH lacks).
std::string ProgramPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (::access((folder + "/" + program).c_str(), X_OK) == 0) return folder + "/" + program;
    }
    for (const char* folder : {"/usr/sbin", "/sbin"}) {
        if (::access((std::string(folder) + "/" + program).c_str(), X_OK) == 0)
            return std::string(folder) + "/" + program;
    }
    return {};
}

bool ProgramExists(const std::string& program) {
    return !ProgramPath(program).empty();
}

// --- NginxServer

NginxServer::NginxServer(std::map<std::string, std::string> files, std::map<std::string, std::string> users)
    : files_(std::move(files)), users_(std::move(users)) {}

NginxServer::~NginxServer() {
    process_.Stop();
}

bool NginxServer::Start(std::string& error) {
    const std::string& dir = folder_.Path();
    for (const auto& [path, content] : files_) folder_.Write("htdocs" + path, content);
    std::string passwords;
    for (const auto& [user, password] : users_) passwords += user + ":{PLAIN}" + password + "\n";
    folder_.Write("htpasswd", passwords);
    for (const char* temp : {"body", "proxy", "fastcgi", "uwsgi", "scgi"})
        folder_.Write(std::string("tmp/") + temp + "/.keep", "");
    const std::string port = std::to_string(Port());
    const std::string config =
        "daemon off;\n"
        // Only a master process enables accepting on a socket it inherited.
        "master_process on;\n"
        "worker_processes 1;\n" +
        std::string(::geteuid() == 0 ? "user root;\n" : "") + "pid " + dir +
        "/nginx.pid;\n"
        "error_log " +
        dir +
        "/error.log info;\n"
        "events { worker_connections 64; }\n"
        "http {\n"
        "  log_format plimbo '$request|$status|$remote_user';\n"
        "  access_log " +
        dir +
        "/access.log plimbo;\n"
        "  client_body_temp_path " +
        dir +
        "/tmp/body;\n"
        "  proxy_temp_path " +
        dir +
        "/tmp/proxy;\n"
        "  fastcgi_temp_path " +
        dir +
        "/tmp/fastcgi;\n"
        "  uwsgi_temp_path " +
        dir +
        "/tmp/uwsgi;\n"
        "  scgi_temp_path " +
        dir +
        "/tmp/scgi;\n"
        "  types { text/plain txt; text/html htm; }\n"
        "  default_type application/octet-stream;\n"
        "  server {\n"
        "    listen 127.0.0.1:" +
        port +
        ";\n"
        "    root " +
        dir +
        "/htdocs;\n"
        "    location /plimbo/ { auth_basic \"Plimbo data\"; auth_basic_user_file " +
        dir +
        "/htpasswd; }\n"
        "  }\n"
        "}\n";
    folder_.Write("nginx.conf", config);
    // nginx takes over the listening socket handed down in $NGINX, so no other program can take the port.
    if (!process_.Start({"nginx", "-p", dir, "-e", dir + "/error.log", "-c", dir + "/nginx.conf"},
                        {"NGINX=" + std::to_string(socket_.Fd()) + ";"}, socket_.Fd())) {
        error = "cannot start nginx";
        return false;
    }
    // The socket listens already; nginx is ready once it answers a request on it.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char request[] = "GET /__ready HTTP/1.0\r\n\r\n";
    bool answered = false;
    if (::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(probe, request, sizeof request - 1, MSG_NOSIGNAL) > 0) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (!answered && Clock::now() < end && process_.Running()) {
            pollfd in{probe, POLLIN, 0};
            char byte;
            answered = ::poll(&in, 1, 50) > 0 && ::recv(probe, &byte, 1, 0) == 1;
        }
    }
    ::close(probe);
    if (answered) return true;
    error = "nginx did not start: " + ReadFile(dir + "/error.log");
    return false;
}

std::string NginxServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + std::string(path);
}

std::vector<std::string> NginxServer::AccessLog() const {
    std::vector<std::string> lines;
    std::stringstream log(ReadFile(folder_.Path() + "/access.log"));
    for (std::string line; std::getline(log, line);) {
        // Drops the start-up probe, so tests can compare the log with exactly the requests they
        // caused.
        if (line.find("/__ready") == std::string::npos) lines.push_back(line);
    }
    return lines;
}

// --- TinyproxyServer

TinyproxyServer::TinyproxyServer(std::string userName, std::string password)
    : userName_(std::move(userName)), password_(std::move(password)) {}

TinyproxyServer::~TinyproxyServer() {
    process_.Stop();
}

bool TinyproxyServer::Start(std::string& error) {
    // tinyproxy binds the port itself: take one that was free and try again if another program got it first.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreePort();
        std::string config = "Port " + std::to_string(port_) +
                             "\n"
                             "Listen 127.0.0.1\n"
                             "Timeout 30\n"
                             "MaxClients 20\n"
                             "Allow 127.0.0.1\n"
                             "DisableViaHeader Yes\n"
                             "LogLevel Info\n"
                             "LogFile \"" +
                             folder_.Path() + "/tinyproxy.log\"\n";
        if (!userName_.empty()) config += "BasicAuth " + userName_ + " " + password_ + "\n";
        folder_.Write("tinyproxy.conf", config);
        folder_.Write("tinyproxy.log", "");
        if (!process_.Start({"tinyproxy", "-d", "-c", folder_.Path() + "/tinyproxy.conf"})) {
            error = "cannot start tinyproxy";
            return false;
        }
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end && process_.Running()) {
            if (ConnectsTo(port_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        process_.Stop();
    }
    error = "tinyproxy did not start: " + Log();
    return false;
}

std::string TinyproxyServer::Log() const {
    return ReadFile(folder_.Path() + "/tinyproxy.log");
}

}  // namespace plimbo_test
