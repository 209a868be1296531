#include "transfer/transfer_thread.h"

#include <QString>
#include <algorithm>
#include <system_error>
#include <thread>

#include "build_config.h"
#include "platform/message_box.h"

namespace {

std::atomic<uint32_t> g_nextThreadId{1};

uint32_t NewThreadId() {
    uint32_t id = g_nextThreadId.fetch_add(1);
    if (id == 0) id = g_nextThreadId.fetch_add(1);  // after a wrap-around: 0 means "no worker"
    return id;
}

uint32_t Milliseconds(std::chrono::milliseconds value) {
    // Clamping comes before the cast, which would wrap: -5 ms gives 0, and anything above
    // UINT32_MAX gives UINT32_MAX.
    return uint32_t(std::clamp<std::chrono::milliseconds::rep>(value.count(), 0, UINT32_MAX));
}

/// Appends `size` bytes to `text`, each LF widened to CR LF (a CR before it stays: CR LF becomes CR CR LF).
void AppendWidened(std::string& text, const char* data, size_t size) {
    const char* end = data + size;
    while (data < end) {
        // "a\nb" appends "a", CR LF, then "b". Each LF is handled without looking at its
        // neighbours, so it does not matter where ReadBody's chunks are cut.
        const char* lf = std::find(data, end, '\n');
        text.append(data, lf);
        if (lf == end) break;
        text.append("\r\n");
        data = lf + 1;
    }
}

/// Parses "scheme://[account@]host[:port]/object" (SplitAddressParts): without "://" nothing is found
/// (server and object stay empty).
struct ParsedAddress {
    std::string scheme, server, object;
    int port = 0;
};

ParsedAddress ParseUrl(std::string_view address) {
    ParsedAddress parsed;
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return parsed;
    const CAddressParts parts = SplitAddressParts(address);
    parsed.scheme = std::string(parts.scheme);
    parsed.object = parts.path.empty() ? "/" : std::string(parts.path);
    if (parsed.object.front() != '/') parsed.object.insert(0, 1, '/');
    const std::string_view authority = parts.authority;
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        host = authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':')
            port = authority.substr(close + 2);
    } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    parsed.server = std::string(host);
    int value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9' || value > 65535) {
            value = 0;
            break;
        }
        value = value * 10 + (c - '0');
    }
    parsed.port = value > 65535 ? 0 : value;
    return parsed;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsHttps(std::string_view scheme) {
    return scheme.size() == 5 &&
           std::equal(scheme.begin(), scheme.end(), "https", [](char a, char b) { return Lower(a) == b; });
}

/// Whether a Content-Type value names a text; media types are case-insensitive ("TEXT/PLAIN" is a text).
bool IsTextType(std::string_view contentType) {
    std::string lower(contentType);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower.find("text") != std::string::npos;
}

}  // namespace

std::shared_ptr<CTransferThread> CTransferThread::Create(std::shared_ptr<CTransferJob> job,
                                                         platform::HttpClient& client,
                                                         CTransferTimings timings) {
    if (!job) return nullptr;
    std::shared_ptr<CTransferThread> worker(new CTransferThread(job, client, std::move(timings)));
    job->m_pWorker = worker;
    // Known before the thread starts, so the worker never reads it while the window writes it.
    job->m_dwThreadID = worker->ThreadId();
    return worker;
}

CTransferThread::CTransferThread(std::shared_ptr<CTransferJob> job, platform::HttpClient& client,
                                 CTransferTimings timings)
    : m_pJob(std::move(job)),
      m_client(client),
      m_timings(std::move(timings)),
      m_dwThreadID(NewThreadId()),
      m_pAbort(std::make_shared<platform::HttpAbortSignal>()) {}

CTransferThread::~CTransferThread() {
    m_pRequest.reset();
    m_pConnection.reset();
    m_pSession.reset();
}

bool CTransferThread::CreateThread() {
    try {
        // The thread holds the worker until it ends, so the window may let go of it at any time.
        std::thread([self = shared_from_this(), job = m_pJob] {
            TransferThreadProc(job);
            {
                // The flag changes under the lock, so StopForGood cannot miss it between testing
                // the flag and going to sleep. `self` keeps the mutex and the condition alive
                // through the notification.
                std::lock_guard lock(self->m_endMutex);
                self->m_bEnded = true;
            }
            self->m_endCondition.notify_all();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool CTransferThread::HasEnded() const {
    std::lock_guard lock(m_endMutex);
    return m_bEnded;
}

void CTransferThread::CancelTransfer() {
    // The flag is set before the abort, so a worker whose request fails because of the abort
    // already sees the cancel, and SendGetRequest returns 0 instead of retrying.
    m_bCancel = true;
    m_pAbort->Abort();
    // In the completion handler m_bInSend is set, so the handles are closed here. At other times a
    // running worker may be using them, and they are left alone.
    if (m_bInSend.load() || HasEnded()) CloseHandlesQuietly();
}

void CTransferThread::CloseHandlesQuietly() {
    // Closing reports progress; on the window's own thread that would re-enter its message handler.
    if (m_pSession) m_pSession->m_NotifyWnd = {};
    CloseHandles();
}

bool CTransferThread::StopForGood() {
    m_bCancel = true;
    m_pAbort->Abort();
    // The channel must be closed before the wait: a worker blocked in a send to this thread would
    // otherwise wait for it while this thread waits for the worker.
    m_pJob->m_NotifyWnd.Close();
    bool ended;
    {
        std::unique_lock lock(m_endMutex);
        // The predicate ignores spurious wake-ups and returns at once if the thread has already
        // ended. On a time-out the handles stay with the worker.
        ended = m_endCondition.wait_for(lock, m_timings.joinLimit, [this] { return m_bEnded; });
    }
    if (ended) CloseHandlesQuietly();
    return ended;
}

uint32_t CTransferThread::TransferThreadProc(const std::shared_ptr<CTransferJob>& job) {
    if (const std::shared_ptr<CTransferThread> worker = job->m_pWorker.lock()) {
        worker->RunJob(*job);
        // Raised before the send, because the window's handler calls CancelTransfer while this
        // thread is still waiting in it.
        worker->m_bInSend = true;
        const bool delivered = job->m_NotifyWnd.Send({UM_TRANSFERDONE, 0, job, {}}).has_value();
        worker->m_bInSend = false;
        // Nobody is left to cancel the transfer: the window is gone, so the worker closes its own handles.
        if (!delivered) worker->CloseHandles();
    }
    return 0;
}

// False means that the job stopped before any request was made, and no error box is shown. A
// failed fetch still returns true, so m_bFailed is what tells the outcome.
bool CTransferThread::RunJob(CTransferJob& job) {
    if (!OpenSession(job) || job.m_strAddress.empty() || m_bCancel) {
        job.m_bFailed = true;
        return false;
    }
    // OpenSession leaves the session without a target; from here on its progress reaches the
    // window.
    m_pSession->m_NotifyWnd = job.m_NotifyWnd;
    if (!SplitAddress(job)) {
        job.m_bFailed = true;
        return false;
    }
    m_bInSend = true;
    job.m_NotifyWnd.Send({UM_TRANSFERADDRESS, 0, nullptr, DisplayAddress(job.m_strAddress)});
    m_bInSend = false;
    // The record check runs on this thread, and only after a complete read. UM_TRANSFERBODY has
    // been sent by then, so its handler cannot yet tell whether the text will be accepted.
    if (!ReadBody(job.m_strServer, job.m_strObject, job, true) ||
        (job.m_fnAcceptText && !job.m_fnAcceptText(job.m_strText))) {
        job.m_bFailed = true;
        ShowError(job);
    }
    return true;
}

void CTransferThread::ShowError(const CTransferJob& job) {
    if (job.m_bQuiet) return;
    const QString text =
        QStringLiteral("Error %1").arg(QString::fromStdString(DisplayAddress(job.m_strAddress)));
    m_bInSend = true;
    job.m_NotifyWnd.Run([text]() -> intptr_t {
        return intptr_t(platform::ShowMessage(nullptr, text, {}, platform::MessageButtons::Ok,
                                              platform::MessageIcon::Error));
    });
    m_bInSend = false;
}

std::string CTransferThread::AgentText() const {
    return std::string("User-Agent: QVX/1.0.0.3 (") + build_config::kAgentUrl + ")";
}

bool CTransferThread::OpenSession(CTransferJob& job) {
    const CTransferSettings& settings = job.m_Settings;
    if (settings.m_bServerNeedsAccount) {
        m_bServerAccount = true;
        m_strServerUserName = settings.m_strServerUserName;
        m_strServerPassword = settings.m_strServerPassword;
    }
    if (settings.m_bUseProxy) {
        m_nAccessType = platform::kAccessProxy;
        m_strProxy = settings.m_strProxyHost + ":" + std::to_string(settings.m_nProxyPort);
        // Points into this object, which is safe to keep because the worker can be neither copied
        // nor moved.
        m_pszProxyName = &m_strProxy;
        if (settings.m_bProxyNeedsAccount) {
            m_bProxyAccount = true;
            m_strProxyUserName = settings.m_strProxyUserName;
            m_strProxyPassword = settings.m_strProxyPassword;
        }
    }
    platform::HttpSessionConfig config;
    config.agent = AgentText();
    config.context = m_dwThreadID;
    config.accessType = m_nAccessType;
    if (m_pszProxyName) config.proxyName = *m_pszProxyName;
    // RetryRequest passes the same signal to its session, so one Abort covers both attempts.
    config.abort = m_pAbort;
    platform::HttpOpened<CTransferSession> opened = CTransferSession::Open(m_client, config);
    m_pSession = std::move(opened.handle);
    if (!m_pSession) return false;
    m_pSession->m_NotifyWnd = {};
    m_pSession->m_strAddress.clear();
    ApplySessionOptions(1);
    m_pSession->EnableStatusCallback();
    return true;
}

// Needs an open m_pSession. OpenSession passes 1 connect retry and RetryRequest passes 2; the
// other limits are the same for both.
void CTransferThread::ApplySessionOptions(uint32_t connectRetries) {
    using platform::HttpOption;
    m_pSession->SetOption(HttpOption::kConnectTimeout, Milliseconds(m_timings.connectTimeout));
    m_pSession->SetOption(HttpOption::kConnectBackoff, Milliseconds(m_timings.connectBackoff));
    m_pSession->SetOption(HttpOption::kConnectRetries, connectRetries);
    m_pSession->SetOption(HttpOption::kStallTimeout, Milliseconds(m_timings.stallTimeout));
    m_pSession->SetOption(HttpOption::kRequestTimeout, Milliseconds(m_timings.requestTimeout));
    m_pSession->SetOption(HttpOption::kMaxBodySize, m_timings.maxBodySize);
}

bool CTransferThread::SplitAddress(CTransferJob& job) {
    if (job.m_strAddress.empty()) return false;
    std::string address = job.m_strAddress;
    if (std::count(address.begin(), address.end(), '/') < 3) address += '/';
    const ParsedAddress parsed = ParseUrl(address);
    job.m_strServer = parsed.server;
    job.m_strObject = parsed.object;
    const std::string& object = job.m_strObject;
    if (object.find('.') == std::string::npos && object.size() >= 2 && object.back() != '/')
        job.m_strObject += '/';
    // Honoured, unlike the fixed port 80 of old: the local data server listens on its own port.
    job.m_bSecure = IsHttps(parsed.scheme);
    job.m_nPort = uint16_t(parsed.port > 0 ? parsed.port : (job.m_bSecure ? 443 : 80));
    m_nServerPort = job.m_nPort;
    m_bSecure = job.m_bSecure;
    return true;
}

void CTransferThread::ApplyCredentials() {
    if (!m_pConnection) return;
    // No user name, no account: a challenge is then answered by nobody, rather than with empty credentials.
    if (m_bServerAccount && !m_strServerUserName.empty())
        m_pConnection->SetServerAccount(m_strServerUserName, m_strServerPassword);
    if (m_bProxyAccount && !m_strProxyUserName.empty())
        m_pConnection->SetProxyAccount(m_strProxyUserName, m_strProxyPassword);
}

int CTransferThread::SendGetRequest(const std::string& server, const std::string& object) {
    if (server.empty() || object.empty()) return 0;
    if (!m_pSession) return 1;
    m_pSession->m_strAddress = server + object;
    int result = 2;
    m_pRequest.reset();
    if (m_bCancel) return 0;
    // A connection is reused only for the same server. The request opened from it was released
    // just above.
    if (m_pConnection && m_strCurrentServer != server) m_pConnection.reset();
    if (!m_pConnection) {
        platform::HttpOpened<platform::HttpConnection> opened =
            m_pSession->Http().GetHttpConnection(server, m_nServerPort, m_bSecure);
        if (!opened.handle) {
            result = opened.error;
            // Drops the session too; a cancel takes precedence over the error number.
            if (!CloseHandles()) return 0;
            return result;
        }
        m_pConnection = std::move(opened.handle);
        ApplyCredentials();
        if (m_bCancel) return 0;
        m_strCurrentServer = server;
    }
    if (m_bCancel) return 0;
    if (!m_pConnection) return result;

    platform::HttpOpened<platform::HttpRequest> opened = m_pConnection->OpenRequest(object);
    int error = opened.error;
    if (opened.handle) {
        m_pRequest = std::move(opened.handle);
        error = m_pRequest->Send();
    }
    if (error == platform::http_error::kNone) {
        // A status of 0 leaves the result at 2, meaning that no status was received.
        if (const int status = m_pRequest->StatusCode()) result = status;
        return m_bCancel ? 0 : result;
    }
    m_pRequest.reset();
    // RetryRequest builds its own session and connection, so the old ones are released first. Only
    // a time-out waits before the retry; other errors retry at once.
    if (!CloseHandles()) return 0;
    if (error == platform::http_error::kTimeout) WaitBeforeRetry();
    result = RetryRequest(server, object);
    return (result == 200 && m_bCancel) ? 0 : result;
}

void CTransferThread::WaitBeforeRetry() {
    if (m_timings.wait) {
        m_timings.wait(m_timings.retryWait);
    } else {
        m_pAbort->WaitFor(Milliseconds(m_timings.retryWait));
    }
}

int CTransferThread::RetryRequest(const std::string& server, const std::string& object) {
    if (server.empty() || object.empty()) return 0;
    platform::HttpSessionConfig config;
    config.agent = server;
    config.context = m_dwThreadID;
    config.accessType = platform::kAccessPreconfig;
    config.abort = m_pAbort;
    platform::HttpOpened<CTransferSession> session = CTransferSession::Open(m_client, config);
    m_pSession = std::move(session.handle);
    if (!m_pSession) return session.error;
    ApplySessionOptions(2);
    m_pSession->EnableStatusCallback();
    m_pSession->m_strAddress = server + object;

    platform::HttpOpened<platform::HttpConnection> connection =
        m_pSession->Http().GetHttpConnection(server, m_nServerPort, m_bSecure);
    if (!connection.handle) {
        CloseHandles();
        return connection.error;
    }
    m_pConnection = std::move(connection.handle);
    if (m_bServerAccount && !m_strServerUserName.empty())
        m_pConnection->SetServerAccount(m_strServerUserName, m_strServerPassword);
    m_strCurrentServer = server;

    platform::HttpOpened<platform::HttpRequest> request = m_pConnection->OpenRequest(object);
    int error = request.error;
    if (request.handle) {
        m_pRequest = std::move(request.handle);
        error = m_pRequest->Send();
    }
    if (error != platform::http_error::kNone) {
        m_pRequest.reset();
        CloseHandles();
        return error;
    }
    const int status = m_pRequest->StatusCode();
    return status ? status : 2;
}

bool CTransferThread::ReadBody(const std::string& server, const std::string& object, CTransferJob& job,
                               bool notify) {
    job.m_strText.clear();
    if (object.empty()) return false;
    if (SendGetRequest(server, object) != 200) return false;
    if (m_pRequest && m_pConnection) {
        if (!IsTextType(m_pRequest->ContentType())) return false;
    }
    char buffer[4096];
    while (m_pRequest && m_pConnection && m_pSession) {
        size_t count = 0;
        const int error = m_pRequest->Read(buffer, 4095, count);
        if (error != platform::http_error::kNone) {
            m_pRequest.reset();
            // A reply over the body limit keeps nothing of itself.
            if (error == platform::http_error::kNotEnoughMemory) job.m_strText = std::string();
            return false;
        }
        if (count == 0) break;
        AppendWidened(job.m_strText, buffer, count);
        // The limit holds for the text as it is delivered and cached (CR LF), not only for the raw body.
        if (job.m_strText.size() > m_timings.maxBodySize) {
            m_pRequest.reset();
            std::string().swap(job.m_strText);
            return false;
        }
    }
    if (notify) {
        m_bInSend = true;
        job.m_NotifyWnd.Send({UM_TRANSFERBODY, job.m_dwThreadID, job.weak_from_this().lock(), {}});
        m_bInSend = false;
    }
    return true;
}

// The result tells SendGetRequest whether to go on. Calling it again is harmless, since resetting
// an empty pointer does nothing.
bool CTransferThread::CloseHandles() {
    m_strCurrentServer.clear();
    // The request goes before the connection it was opened from, and the connection before its
    // session.
    m_pRequest.reset();
    m_pConnection.reset();
    m_pSession.reset();
    return !m_bCancel;
}
