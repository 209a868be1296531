#include "dataserver/data_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "dataserver/product_page.h"

namespace dataserver {
namespace {

constexpr const char* kHost = "127.0.0.1";

// A path as it may stand in a log line: bytes outside printable ASCII are written as \xNN, so that no request
// can forge log lines or send terminal controls.
std::string PrintablePath(std::string_view path) {
    std::string out;
    constexpr std::size_t kLongest = 200;
    for (const char c : path.substr(0, kLongest)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    if (path.size() > kLongest) out += "...";
    return out;
}

}  // namespace

DataServer::DataServer(DataServerConfig config, std::shared_ptr<const DataFileSource> files)
    : config_(std::move(config)), files_(std::move(files)), server_(std::make_unique<httplib::Server>()) {
    auto logMutex = std::make_shared<std::mutex>();

    // The library's default is SO_REUSEPORT, with which a second server on the same port starts without a
    // word and takes half the requests. SO_REUSEADDR alone still allows a restart while old connections
    // linger, but a port in use is an error.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Headers and body go out in separate writes; without this a kept-alive connection waits for the
    // peer's delayed acknowledgement (some 40 ms) before every body.
    server_->set_tcp_nodelay(true);

    // Every request is answered here, before the library's own routing: the routes are a handful of fixed
    // names, and this way no method or path reaches a default answer of the library.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::string body;
        std::string contentType;
        int status = 500;
        bool challenge = false;
        Answer(req.method, req.path, req.get_header_value("Authorization"), body, contentType, status,
               challenge);
        res.status = status;
        if (status == 405) res.set_header("Allow", "GET, HEAD");
        if (challenge) res.set_header("WWW-Authenticate", "Basic realm=\"" + std::string(kRealm) + "\"");
        if (status == 200 && contentType == kDataContentType) res.set_header("Cache-Control", "no-cache");
        res.set_content(std::move(body), contentType.c_str());
        return httplib::Server::HandlerResponse::Handled;
    });

    server_->set_logger([this, logMutex](const httplib::Request& req, const httplib::Response& res) {
        if (!config_.log) return;
        const std::string line = req.remote_addr + " " + PrintablePath(req.method) + " " +
                                 PrintablePath(req.path) + " " + std::to_string(res.status);
        const std::lock_guard<std::mutex> lock(*logMutex);
        config_.log(line);
    });
}

DataServer::~DataServer() = default;

void DataServer::Answer(const std::string& method, const std::string& path, const std::string& authorization,
                        std::string& body, std::string& contentType, int& status, bool& challenge) const {
    contentType = "text/plain; charset=utf-8";
    challenge = false;
    if (method != "GET" && method != "HEAD") {
        status = 405;
        body = "Method not allowed: this server answers GET and HEAD.\n";
        return;
    }
    if (path == "/") {
        status = 200;
        contentType = "text/html; charset=utf-8";
        body = productPage_;
        return;
    }
    const DataFileLanguage* language = nullptr;
    if (path.size() > config_.basePath.size() && path.starts_with(config_.basePath)) {
        language = FindDataFileLanguage(std::string_view(path).substr(config_.basePath.size()));
    }
    if (!language) {
        status = 404;
        body = "Not found.\n";
        return;
    }
    if (config_.account && !AuthorizationMatches(authorization, *config_.account)) {
        status = 401;
        challenge = true;
        body = "The weather data needs an account.\n";
        return;
    }
    std::optional<std::string> contents = files_->Read(language->fileName);
    if (!contents) {
        status = 404;
        body = "Not found.\n";
        return;
    }
    status = 200;
    contentType = kDataContentType;
    body = std::move(*contents);
}

int DataServer::Bind(int port) {
    if (port == 0) {
        port_ = server_->bind_to_any_port(kHost);
    } else {
        port_ = server_->bind_to_port(kHost, port) ? port : -1;
    }
    if (port_ <= 0) {
        port_ = -1;
        return -1;
    }
    ProductPageFacts facts;
    facts.baseUrl = BaseUrl();
    facts.cityCount = config_.cityCount;
    facts.bundledSample = config_.bundledSample;
    facts.liveSource = config_.liveSource;
    facts.accountRequired = config_.account.has_value();
    productPage_ = ProductPageHtml(facts);
    return port_;
}

bool DataServer::Run() {
    running_ = true;
    // Stop sets its flag before it looks at running_, and Run sets running_ before it looks at the flag: one
    // of the two always sees the other, so a Stop that comes before the listening starts is not lost.
    const bool ok = stopRequested_ ? true : server_->listen_after_bind();
    running_ = false;
    return ok;
}

void DataServer::Stop() {
    stopRequested_ = true;
    // The library ignores stop() until its accept loop runs, and must be told only once.
    bool told = false;
    while (running_) {
        if (!told && server_->is_running()) {
            server_->stop();
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string DataServer::BaseUrl() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(port_) + config_.basePath;
}

}  // namespace dataserver
