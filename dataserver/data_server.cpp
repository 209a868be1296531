#include "dataserver/data_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "dataserver/connection_table.h"
#include "dataserver/live_refresh.h"
#include "dataserver/product_page.h"

namespace dataserver {
namespace {

using Clock = std::chrono::steady_clock;

// Descriptors beyond the connections: the listening socket, the epoll and wake-up descriptors of each
// thread, a data file being read, the log.
constexpr std::size_t kSpareDescriptors = 64;

// A path as it may stand in a log line: bytes outside printable ASCII are written as \xNN, so that no request
// can forge log lines or send terminal controls.
std::string Printable(std::string_view text) {
    std::string out;
    constexpr std::size_t kLongest = 200;
    for (const char c : text.substr(0, kLongest)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    if (text.size() > kLongest) out += "...";
    return out;
}

// The client's address without its port: the key of the per-address limit.
std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (!address) return "?";
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    } else {
        return "?";
    }
    return text;
}

struct ResponseDeleter {
    void operator()(MHD_Response* response) const { MHD_destroy_response(response); }
};
using ResponsePtr = std::unique_ptr<MHD_Response, ResponseDeleter>;

// An answer whose body lives as long as the server (MHD sends it from there, never copies it).
ResponsePtr FixedAnswer(std::string_view body, std::string_view contentType) {
    ResponsePtr response(
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_PERSISTENT));
    if (response) MHD_add_response_header(response.get(), "Content-Type", std::string(contentType).c_str());
    return response;
}

void ReleaseSharedBody(void* holder) {
    delete static_cast<std::shared_ptr<const std::string>*>(holder);
}

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
constexpr std::string_view kNotFoundBody = "Not found.\n";
constexpr std::string_view kMethodBody = "Method not allowed: this server answers GET and HEAD.\n";
constexpr std::string_view kAccountBody = "The weather data needs an account.\n";
constexpr std::string_view kBodyRefusedBody = "A request to this server carries no body.\n";

// Refused requests since the last summary.
struct Refusals {
    std::size_t overTotal = 0;
    std::size_t overAddress = 0;
    std::size_t evicted = 0;  // waiting ones cut to make room for a new connection at a limit
    std::size_t tooSlow = 0;
    std::size_t withBody = 0;
    std::size_t errors = 0;  // what the HTTP library reports: malformed requests, broken connections
    std::string lastError;
    bool Any() const { return overTotal || overAddress || evicted || tooSlow || withBody || errors; }
};

std::string Count(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string LimitsText() {
    return "Limits: at most " + std::to_string(kMaxConnections) + " connections (" +
           std::to_string(kMaxConnectionsPerAddress) +
           " from one address); at a limit the one that has waited longest for its request makes room. Each "
           "has " +
           std::to_string(kConnectionMemoryBytes / 1024) +
           " KiB for its request line and headers; no request body (413); a request must arrive whole "
           "within " +
           std::to_string(kRequestDeadline.count() / 1000) + " s; a connection idle for " +
           std::to_string(kIdleTimeout.count()) + " s is closed. Memory: the whole process stays below " +
           std::to_string(kProcessMemoryCapBytes / (1024 * 1024)) + " MiB.";
}

struct DataServer::State {
    State(DataServerConfig c, std::shared_ptr<const DataFileSource> f)
        : config(std::move(c)), files(std::move(f)) {}

    const DataServerConfig config;
    const std::shared_ptr<const DataFileSource> files;
    std::size_t maxConnections = 0;  // the configured limit, lowered to what the descriptor limit allows
    std::string host;
    int port = -1;
    std::string productPage;  // built at Listen, when the address is known

    MHD_Daemon* daemon = nullptr;      // running between Listen and Shutdown (set on the owner's thread)
    std::atomic<bool> serving{false};  // daemon is set: what the library logs now comes from clients
    ResponsePtr page, notFound, methodNotAllowed, needsAccount, bodyRefused;

    // The data answers, one per file and kept while the file is unchanged: every client gets the same
    // bytes, so memory stays one copy per file whatever the number of connections.
    struct DataAnswer {
        std::shared_ptr<const std::string> body;
        ResponsePtr response;
    };
    std::mutex answersMutex;
    std::unordered_map<std::string_view, DataAnswer> answers;  // guarded by answersMutex

    mutable std::mutex connectionsMutex;
    std::unique_ptr<ConnectionTable> table;  // guarded by connectionsMutex; made at Listen
    Refusals refusals;                       // guarded by connectionsMutex
    Clock::time_point lastSummary;           // guarded by connectionsMutex

    std::mutex logMutex;

    std::mutex runMutex;
    std::condition_variable runChanged;
    bool stopRequested = false;  // guarded by runMutex
    bool watchdogStop = false;   // guarded by runMutex
    std::thread watchdog;

    void Log(std::string_view line) {
        if (!config.log) return;
        const std::lock_guard<std::mutex> lock(logMutex);
        config.log(line);
    }

    // --- the HTTP library's callbacks ------------------------------------------------------------------

    static MHD_Result Admit(void* cls, const sockaddr* address, socklen_t) {
        auto* self = static_cast<State*>(cls);
        const std::string key = AddressText(address);
        const std::lock_guard<std::mutex> lock(self->connectionsMutex);
        int victim = -1;
        switch (self->table->Admit(key, Clock::now(), victim)) {
            case ConnectionTable::Admission::kAdmitted:
                return MHD_YES;
            case ConnectionTable::Admission::kAdmittedInPlaceOfAWaitingOne:
                // Under the lock: the library closes a descriptor only after telling ConnectionChanged.
                if (victim >= 0) shutdown(victim, SHUT_RDWR);
                ++self->refusals.evicted;
                return MHD_YES;
            case ConnectionTable::Admission::kOverTotal:
                ++self->refusals.overTotal;
                return MHD_NO;
            case ConnectionTable::Admission::kOverAddress:
                ++self->refusals.overAddress;
                return MHD_NO;
        }
        return MHD_NO;
    }

    static void ConnectionChanged(void* cls, MHD_Connection* connection, void**,
                                  MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<State*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            int fd = -1;
            std::string address;
            if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
                fd = info->connect_fd;
            }
            if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
                address = AddressText(info->client_addr);
            }
            const std::lock_guard<std::mutex> lock(self->connectionsMutex);
            self->table->Opened(connection, fd, std::move(address), Clock::now());
            return;
        }
        // Closed: the library closes the descriptor only after this returns, so nothing that cuts
        // connections under the same lock ever touches a descriptor that is gone or reused.
        const std::lock_guard<std::mutex> lock(self->connectionsMutex);
        self->table->Closed(connection);
    }

    static void RequestCompleted(void* cls, MHD_Connection* connection, void** requestContext,
                                 MHD_RequestTerminationCode) {
        auto* self = static_cast<State*>(cls);
        if (requestContext && *requestContext && *requestContext != self) {
            // The library hands back what StartPlaceCall gave it: owned here again, and freed.
            std::unique_ptr<PlaceCall>(static_cast<PlaceCall*>(*requestContext));
            *requestContext = nullptr;
        }
        const std::lock_guard<std::mutex> lock(self->connectionsMutex);
        self->table->RequestEnded(connection, Clock::now());
    }

    static void LibraryLog(void* cls, const char* format, va_list arguments) {
        auto* self = static_cast<State*>(cls);
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::string line = Printable(text);
        while (!line.empty() && (line.back() == ' ' || line.ends_with("\\x0A"))) {
            line.resize(line.back() == ' ' ? line.size() - 1 : line.size() - 4);
        }
        if (!self->serving) {  // starting: nothing of this comes from a client
            self->Log("HTTP: " + line);
            return;
        }
        const std::lock_guard<std::mutex> lock(self->connectionsMutex);
        ++self->refusals.errors;
        self->refusals.lastError = std::move(line);
    }

    // Called once when a request's head has come, and again when it is complete (at once: no body is ever
    // read). Refusals are queued on the first call, before any body, and end the connection; answers are
    // queued on the second, as the library keeps a connection alive only for those.
    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char*, const char*, size_t* uploadSize, void** requestContext) {
        auto* self = static_cast<State*>(cls);
        int status = 0;
        if (!*requestContext) {
            *requestContext = self;
            {
                const std::lock_guard<std::mutex> lock(self->connectionsMutex);
                self->table->RequestBegan(connection);
            }
            status = self->Refuse(connection, method, url);
            if (status < 0) return MHD_YES;  // nothing to refuse: answered on the next call
        } else if (*uploadSize != 0) {
            // Body bytes the library read along with the head: dropped, never kept.
            *uploadSize = 0;
            return MHD_YES;
        } else if (*requestContext != self) {
            // A place request, resumed once its answer is ready.
            status = self->AnswerPlaceCall(connection, *static_cast<PlaceCall*>(*requestContext));
        } else if (self->IsPlacePath(url)) {
            status = self->StartPlaceCall(connection, url, method, requestContext);
            if (status < 0) return MHD_YES;  // suspended until the answer is ready
        } else {
            status = self->Answer(connection, url);
        }
        if (self->config.accessLog) {
            std::string address = "?";
            if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
                address = AddressText(info->client_addr);
            }
            self->Log(address + " " + Printable(method) + " " + Printable(url) + " " +
                      std::to_string(status));
        }
        return status > 0 ? MHD_YES : MHD_NO;
    }

    // Queues a refusal of a request that may carry a body (another method than GET and HEAD, or a body
    // announced); returns its status, 0 when none could be queued, -1 when the request is not refused.
    int Refuse(MHD_Connection* connection, std::string_view method, std::string_view url) {
        const bool placeChange = (method == "POST" || method == "DELETE") && IsPlacePath(url);
        if (method != "GET" && method != "HEAD" && !placeChange)
            return Queue(connection, 405, methodNotAllowed.get());
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
        const bool body = (length && std::string_view(length) != "0") ||
                          MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding");
        if (!body) return -1;
        {
            const std::lock_guard<std::mutex> lock(connectionsMutex);
            ++refusals.withBody;
        }
        return Queue(connection, 413, bodyRefused.get());
    }

    static int Queue(MHD_Connection* connection, int status, MHD_Response* response) {
        return response && MHD_queue_response(connection, static_cast<unsigned>(status), response) == MHD_YES
                   ? status
                   : 0;
    }

    // Queues the answer to a GET or HEAD without a body; returns its status, or 0 when none could be queued
    // (the connection is closed).
    int Answer(MHD_Connection* connection, std::string_view path) {
        const auto queue = [connection](int status, MHD_Response* response) {
            return Queue(connection, status, response);
        };
        if (path == "/") return queue(200, page.get());
        const DataFileLanguage* language = nullptr;
        if (path.size() > config.basePath.size() && path.starts_with(config.basePath)) {
            language = FindDataFileLanguage(path.substr(config.basePath.size()));
        }
        if (!language) return queue(404, notFound.get());
        if (config.account) {
            const char* authorization =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Authorization");
            if (!AuthorizationMatches(authorization ? authorization : "", *config.account)) {
                return queue(401, needsAccount.get());
            }
        }
        std::optional<std::string> contents = files->Read(language->fileName);
        if (!contents) return queue(404, notFound.get());

        const std::lock_guard<std::mutex> lock(answersMutex);
        DataAnswer& answer = answers[language->fileName];
        if (!answer.body || *answer.body != *contents) {
            auto body = std::make_shared<const std::string>(std::move(*contents));
            auto holder = std::make_unique<std::shared_ptr<const std::string>>(body);
            ResponsePtr response(MHD_create_response_from_buffer_with_free_callback_cls(
                body->size(), const_cast<char*>(body->data()), &ReleaseSharedBody, holder.get()));
            if (!response) return 0;
            holder.release();  // the response owns it now
            MHD_add_response_header(response.get(), "Content-Type", std::string(kDataContentType).c_str());
            MHD_add_response_header(response.get(), "Cache-Control", "no-cache");
            // The old answer lives on while a connection still sends it.
            answer.body = std::move(body);
            answer.response = std::move(response);
        }
        return queue(200, answer.response.get());
    }

    // --- place requests: answered on threads of their own, the connection suspended meanwhile ---------

    struct PlaceCall {
        PlaceService::Reply reply;
    };
    std::mutex placeMutex;
    std::condition_variable placeCallsChanged;  // with placeMutex
    std::size_t placeCallsRunning = 0;          // guarded by placeMutex
    std::atomic<bool> placesStopping{false};

    bool IsPlacePath(std::string_view url) const {
        if (!config.places || !url.starts_with(config.basePath)) return false;
        const std::string_view rest = url.substr(config.basePath.size());
        return rest == "search" || rest == "places" || rest.starts_with("places/");
    }

    static std::string Argument(MHD_Connection* connection, const char* name) {
        const char* value = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
        return value ? std::string(value) : std::string();
    }

    static bool FromThisMachine(MHD_Connection* connection) {
        const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (!info || !info->client_addr) return false;
        if (info->client_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(info->client_addr);
            return (ntohl(address->sin_addr.s_addr) >> 24) == 127;
        }
        if (info->client_addr->sa_family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(info->client_addr);
            return IN6_IS_ADDR_LOOPBACK(&address->sin6_addr);
        }
        return false;
    }

    int QueueJson(MHD_Connection* connection, int status, const std::string& body) {
        ResponsePtr response(MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                             MHD_RESPMEM_MUST_COPY));
        if (!response) return 0;
        MHD_add_response_header(response.get(), "Content-Type", "application/json; charset=utf-8");
        MHD_add_response_header(response.get(), "Cache-Control", "no-store");
        return Queue(connection, status, response.get());
    }

    // Checks the request, then answers it on a thread of its own while the connection waits suspended;
    // returns -1 then, or the status of an answer queued at once.
    int StartPlaceCall(MHD_Connection* connection, std::string_view url, std::string_view method,
                       void** requestContext) {
        const bool authorized = [&] {
            if (!config.account) return false;
            const char* authorization =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Authorization");
            return AuthorizationMatches(authorization ? authorization : "", *config.account);
        }();
        if (config.account && !authorized) return Queue(connection, 401, needsAccount.get());
        const std::string_view rest = url.substr(config.basePath.size());
        const bool change = method == "POST" || method == "DELETE";
        if (change && !authorized && !FromThisMachine(connection)) {
            return QueueJson(
                connection, 403,
                R"({"error":"places are changed only from this machine or with the server's account"})");
        }
        std::string client = "?";
        if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
            client = AddressText(info->client_addr);
        }
        std::function<PlaceService::Reply()> work;
        const std::shared_ptr<PlaceService> service = config.places;
        if (rest == "search" && (method == "GET" || method == "HEAD")) {
            work = [service, name = Argument(connection, "name"), language = Argument(connection, "language"),
                    client] { return service->Search(name, language, client); };
        } else if (rest == "places" && (method == "GET" || method == "HEAD")) {
            work = [service] { return service->List(); };
        } else if (rest == "places" && method == "POST") {
            std::map<std::string, std::string> form;
            for (const char* name : {"id", "name", "country", "latitude", "longitude"}) {
                if (const char* value =
                        MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name)) {
                    form.emplace(name, value);
                }
            }
            work = [service, form = std::move(form), client] { return service->Add(form, client); };
        } else if (rest.starts_with("places/") && method == "DELETE") {
            work = [service, id = std::string(rest.substr(7))] { return service->Remove(id); };
        } else {
            return Queue(connection, 405, methodNotAllowed.get());
        }
        {
            const std::lock_guard<std::mutex> lock(placeMutex);
            if (placesStopping || placeCallsRunning >= kPlaceCallsAtOnce) {
                return QueueJson(connection, 503,
                                 R"({"error":"the server is busy with other place requests"})");
            }
            ++placeCallsRunning;
        }
        auto call = std::make_unique<PlaceCall>();
        PlaceCall* answer = call.get();
        *requestContext = call.release();  // freed in RequestCompleted
        MHD_suspend_connection(connection);
        std::thread([this, connection, answer, work = std::move(work)] {
            answer->reply = work();
            MHD_resume_connection(connection);
            // Told under the lock: once it is released, Shutdown may go on and this thread touches nothing
            // of the server any more.
            const std::lock_guard<std::mutex> lock(placeMutex);
            --placeCallsRunning;
            placeCallsChanged.notify_all();
        }).detach();
        return -1;
    }

    int AnswerPlaceCall(MHD_Connection* connection, const PlaceCall& call) {
        return QueueJson(connection, call.reply.status, call.reply.body);
    }

    // Before the library stops: every suspended place request is answered and resumed.
    void FinishPlaceCalls() {
        if (config.places) config.places->Stop();
        std::unique_lock<std::mutex> lock(placeMutex);
        placesStopping = true;
        placeCallsChanged.wait(lock, [this] { return placeCallsRunning == 0; });
    }

    // --- the watchdog: the request deadline and the summary ------------------------------------------

    void Watch() {
        const auto deadline = config.limits.requestDeadline;
        const auto tick = std::clamp<std::chrono::milliseconds>(deadline / 10, std::chrono::milliseconds(10),
                                                                std::chrono::milliseconds(250));
        std::unique_lock<std::mutex> runLock(runMutex);
        while (!runChanged.wait_for(runLock, tick, [this] { return watchdogStop; })) {
            runLock.unlock();
            CutSlowRequests(deadline);
            SummariseRefusals(false);
            runLock.lock();
        }
    }

    void CutSlowRequests(std::chrono::milliseconds deadline) {
        std::vector<int> overdue;
        const std::lock_guard<std::mutex> lock(connectionsMutex);
        table->CutOverdue(Clock::now(), deadline, overdue);
        // The library sees the end of the stream and closes each connection on its own thread.
        for (const int fd : overdue) {
            if (fd >= 0) shutdown(fd, SHUT_RDWR);
        }
        refusals.tooSlow += overdue.size();
    }

    void SummariseRefusals(bool final) {
        std::string line;
        {
            const std::lock_guard<std::mutex> lock(connectionsMutex);
            const auto now = Clock::now();
            if (!final && now - lastSummary < config.limits.refusalSummaryPeriod) return;
            const auto period = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastSummary);
            lastSummary = now;
            if (!refusals.Any()) return;
            std::vector<std::string> parts;
            const ServerLimits& limits = config.limits;
            if (refusals.overTotal) {
                parts.push_back(Count(refusals.overTotal, "connection", "connections") +
                                " over the limit of " + std::to_string(maxConnections));
            }
            if (refusals.overAddress) {
                parts.push_back(Count(refusals.overAddress, "connection", "connections") +
                                " over the limit of " + std::to_string(limits.maxConnectionsPerAddress) +
                                " per address");
            }
            if (refusals.evicted) {
                parts.push_back(Count(refusals.evicted, "waiting connection", "waiting connections") +
                                " closed to make room at a limit");
            }
            if (refusals.tooSlow) {
                parts.push_back(Count(refusals.tooSlow, "request", "requests") + " not complete within " +
                                DescribeDuration(limits.requestDeadline));
            }
            if (refusals.withBody)
                parts.push_back(Count(refusals.withBody, "request", "requests") + " with a body");
            if (refusals.errors) {
                parts.push_back(
                    Count(refusals.errors, "broken request or connection", "broken requests or connections") +
                    " (last: " + refusals.lastError + ")");
            }
            line = "refused in the last " + DescribeDuration(period) + ": ";
            for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
            refusals = Refusals{};
        }
        Log(line);
    }

    // --- start and stop -----------------------------------------------------------------------------

    // Room for every connection in the descriptor limit, raised as far as the hard limit allows; the
    // connection limit comes down to what fits.
    void FitDescriptorLimit() {
        maxConnections = config.limits.maxConnections;
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
        const rlim_t wanted = static_cast<rlim_t>(maxConnections + kSpareDescriptors);
        if (limit.rlim_cur < wanted) {
            limit.rlim_cur = std::min(wanted, limit.rlim_max);
            setrlimit(RLIMIT_NOFILE, &limit);
            getrlimit(RLIMIT_NOFILE, &limit);
        }
        if (limit.rlim_cur < wanted) {
            const std::size_t fits = limit.rlim_cur > 2 * kSpareDescriptors
                                         ? static_cast<std::size_t>(limit.rlim_cur) - kSpareDescriptors
                                         : kSpareDescriptors;
            Log("warning: the descriptor limit (ulimit -n " + std::to_string(limit.rlim_cur) +
                ") allows only " + std::to_string(fits) + " connections instead of " +
                std::to_string(maxConnections));
            maxConnections = fits;
        }
    }

    bool Start(ListenSocket socket, std::string& error) {
        if (daemon) {
            error = "the server listens already";
            return false;
        }
        host = socket.Host();
        port = socket.Port();
        ProductPageFacts facts;
        facts.baseUrl = "http://" + host + ":" + std::to_string(port) + config.basePath;
        facts.cityCount = config.cityCount;
        facts.bundledSample = config.bundledSample;
        facts.liveSource = config.liveSource;
        facts.accountRequired = config.account.has_value();
        productPage = ProductPageHtml(facts);

        page = FixedAnswer(productPage, "text/html; charset=utf-8");
        notFound = FixedAnswer(kNotFoundBody, kPlainText);
        methodNotAllowed = FixedAnswer(kMethodBody, kPlainText);
        needsAccount = FixedAnswer(kAccountBody, kPlainText);
        bodyRefused = FixedAnswer(kBodyRefusedBody, kPlainText);
        if (!page || !notFound || !methodNotAllowed || !needsAccount || !bodyRefused) {
            error = "cannot make the server's answers (out of memory)";
            return false;
        }
        MHD_add_response_header(methodNotAllowed.get(), "Allow", "GET, HEAD");
        MHD_add_response_header(needsAccount.get(), "WWW-Authenticate",
                                ("Basic realm=\"" + std::string(kRealm) + "\"").c_str());
        // A request that was refused with its body unread ends its connection: the body is never read.
        MHD_add_response_header(methodNotAllowed.get(), "Connection", "close");
        MHD_add_response_header(bodyRefused.get(), "Connection", "close");

        FitDescriptorLimit();
        ConnectionTable::Limits tableLimits;
        tableLimits.total = maxConnections;
        tableLimits.perAddress = config.limits.maxConnectionsPerAddress;
        tableLimits.evictionGrace = config.limits.evictionGrace;
        table = std::make_unique<ConnectionTable>(tableLimits);
        lastSummary = Clock::now();
        // The library's own limits stand behind ours (Admit), with room for the connections that were cut
        // and are not closed yet (and for an uneven share of threads: it splits its limit among them).
        const auto backstop = static_cast<unsigned>(2 * maxConnections);
        const auto perAddressBackstop =
            static_cast<unsigned>(config.limits.maxConnectionsPerAddress + maxConnections);
        const auto idle = static_cast<unsigned>(std::max<long long>(1, config.limits.idleTimeout.count()));
        // A pool only for more than one thread (the library warns about a pool of one).
        MHD_OptionItem pool[] = {
            {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(kServerThreads), nullptr},
            {MHD_OPTION_END, 0, nullptr}};
        if (kServerThreads <= 1) pool[0] = pool[1];
        const int fd = socket.Release();  // the library closes it when it stops, also when it fails to start
        daemon = MHD_start_daemon(
            MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME, 0, &State::Admit,
            this, &State::Access, this, MHD_OPTION_EXTERNAL_LOGGER, &State::LibraryLog, this,
            MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(fd), MHD_OPTION_ARRAY, pool,
            MHD_OPTION_CONNECTION_LIMIT, backstop, MHD_OPTION_PER_IP_CONNECTION_LIMIT, perAddressBackstop,
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(kConnectionMemoryBytes),
            MHD_OPTION_CONNECTION_TIMEOUT, idle, MHD_OPTION_NOTIFY_COMPLETED, &State::RequestCompleted, this,
            MHD_OPTION_NOTIFY_CONNECTION, &State::ConnectionChanged, this, MHD_OPTION_END);
        if (!daemon) {
            error = "cannot start serving on " + host + ":" + std::to_string(port);
            return false;
        }
        serving = true;
        watchdog = std::thread([this] { Watch(); });
        return true;
    }

    void Shutdown() {
        if (!daemon) return;
        FinishPlaceCalls();
        MHD_stop_daemon(daemon);
        {
            const std::lock_guard<std::mutex> lock(runMutex);
            watchdogStop = true;
        }
        runChanged.notify_all();
        if (watchdog.joinable()) watchdog.join();
        SummariseRefusals(true);
        daemon = nullptr;
        serving = false;
    }
};

DataServer::DataServer(DataServerConfig config, std::shared_ptr<const DataFileSource> files)
    : state_(std::make_unique<State>(std::move(config), std::move(files))) {}

DataServer::~DataServer() {
    state_->Shutdown();
}

bool DataServer::Listen(ListenSocket socket, std::string& error) {
    return state_->Start(std::move(socket), error);
}

int DataServer::Bind(int port) {
    ListenSocket socket;
    std::string error;
    if (!OpenListenSocket(port, socket, error) || !Listen(std::move(socket), error)) {
        state_->Log(error);
        return -1;
    }
    return state_->port;
}

bool DataServer::Run() {
    {
        std::unique_lock<std::mutex> lock(state_->runMutex);
        state_->runChanged.wait(lock, [this] { return state_->stopRequested; });
    }
    const bool served = state_->daemon != nullptr;
    state_->Shutdown();
    return served;
}

void DataServer::Stop() {
    {
        const std::lock_guard<std::mutex> lock(state_->runMutex);
        state_->stopRequested = true;
    }
    state_->runChanged.notify_all();
}

std::string DataServer::BaseUrl() const {
    return "http://" + state_->host + ":" + std::to_string(state_->port) + state_->config.basePath;
}

std::size_t DataServer::OpenConnections() const {
    const std::lock_guard<std::mutex> lock(state_->connectionsMutex);
    return state_->table ? state_->table->Open() : 0;
}

}  // namespace dataserver
