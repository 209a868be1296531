// The download worker: one thread per job that opens an HTTP session, fetches the job's address into the
// job record and hands the record back to the main window with UM_TRANSFERDONE. The worker object is shared
// (std::shared_ptr) by the main window and its own thread, which keeps it alive until the thread ends; it
// reaches the window only through the job's send channel. The operations below run on the worker thread,
// except where a comment names the user-interface thread.
//
// How the main window's data update (mainwnd/data_update.h) uses it (user-interface thread):
//
//   // once, at creation: the window's end of the channel and its handler
//   m_notify = std::make_unique<CTransferNotifyWindow>([this](const CTransferMessage& m) -> intptr_t {
//       if (m.message == UM_TRANSFERDONE) OnTransferDone(m.job);
//       return 0;  // UM_TRANSFERBODY, UM_TRANSFERADDRESS and UM_TRANSFERSTATUS are left unhandled
//   });
//
//   // StartTransferJob(address, language)
//   m_pJob = CreateTransferJob(address, language, ReadTransferSettings(), m_notify->Target());
//   m_pJob->m_fnAcceptText = [](std::string_view text) { /* true when the text holds records */ };
//   m_pWorker = CTransferThread::Create(m_pJob);     // null: "Cannot Start New Thread"; sets the
//   if (!m_pWorker->CreateThread()) ...              // job's thread id; false: "Cannot Create New Thread"
//
//   // completion handling of UM_TRANSFERDONE(job): the worker waits until it returns
//   if (m_pWorker && job->m_dwThreadID == m_pWorker->ThreadId()) {
//       ... hand job->m_strText to the window, cache it unless job->m_bFailed ...
//       m_pWorker->CancelTransfer();
//       m_pWorker.reset();  // the thread ends by itself once the handler has returned
//   }
//
//   // shutdown, before the window goes
//   if (m_pWorker) m_pWorker->StopForGood();  // at most the join limit (2 s); the worker touches
//   m_pWorker.reset();                          // nothing of the window afterwards
//   m_notify.reset();
//
// The record check (m_fnAcceptText) is run by the worker, so a reply without records fails the job and
// shows the worker's "Error %s" box like every failed read; the completion handling sees it as failed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/http_client.h"
#include "transfer/transfer_job.h"
#include "transfer/transfer_session.h"

/// The time limits of a job. Tests shorten them; the program uses the defaults.
struct CTransferTimings {
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds connectBackoff{1000};
    std::chrono::milliseconds stallTimeout{30000};     // under 1 byte/s this long: time-out
    std::chrono::milliseconds requestTimeout{120000};  // a whole request
    std::chrono::milliseconds retryWait{1000};         // before the retry of a request that timed out
    std::chrono::milliseconds joinLimit{2000};         // how long StopForGood waits for the thread
    /// The largest text a job delivers, in bytes, measured on the text as delivered (each LF widened to CR
    /// LF), which is what the cached file stores and reads; the HTTP client cuts the raw body off at the same
    /// size.
    uint32_t maxBodySize = platform::kDefaultMaxBodySize;
    /// How the worker waits before a retry; empty: a wait that a cancel cuts short. Tests record it.
    std::function<void(std::chrono::milliseconds)> wait;
};

class CTransferThread : public std::enable_shared_from_this<CTransferThread> {
public:
    /// User-interface thread. The worker for `job` (stored as the job's worker, its id as the job's thread
    /// id), not yet started; `client` must outlive it.
    static std::shared_ptr<CTransferThread> Create(
        std::shared_ptr<CTransferJob> job, platform::HttpClient& client = platform::DefaultHttpClient(),
        CTransferTimings timings = {});
    virtual ~CTransferThread();
    CTransferThread(const CTransferThread&) = delete;
    CTransferThread& operator=(const CTransferThread&) = delete;

    /// User-interface thread. Starts the thread, which runs TransferThreadProc(job); false when it cannot.
    bool CreateThread();
    /// The worker's id, unique in the process (never 0); the job carries it as its thread id.
    uint32_t ThreadId() const { return m_dwThreadID; }

    /// User-interface thread, while the worker waits in a send (the completion handling) or after it has
    /// ended: sets m_bCancel and closes the handles. Called while the worker runs, it stops the worker's
    /// internet work at once and leaves the handles to it.
    void CancelTransfer();

    /// User-interface thread, at shutdown: sets m_bCancel, aborts the HTTP work, closes the job's channel
    /// and waits up to the join limit for the thread. True when it ended (its handles are then closed);
    /// false when it is left running detached: it still finishes, touching only its own object and the job.
    bool StopForGood();

    /// True once the thread function has returned.
    bool HasEnded() const;

    /// The thread function: RunJob, then UM_TRANSFERDONE to the job's notify window. Returns 0.
    static uint32_t TransferThreadProc(const std::shared_ptr<CTransferJob>& job);

    bool RunJob(CTransferJob& job);
    bool OpenSession(CTransferJob& job);
    bool SplitAddress(CTransferJob& job);
    void ApplyCredentials();
    /// The HTTP status of the answer (200 is the only success), an error number of platform::http_error,
    /// or 0 (cancelled, or server or object missing), 1 (no session), 2 (no connection, or no status).
    int SendGetRequest(const std::string& server, const std::string& object);
    /// One further attempt on a fresh session without proxy; results as SendGetRequest.
    int RetryRequest(const std::string& server, const std::string& object);
    bool ReadBody(const std::string& server, const std::string& object, CTransferJob& job, bool notify);
    /// False when cancelled, else true.
    bool CloseHandles();

    /// Set by CancelTransfer and StopForGood; checked between the steps.
    std::atomic<bool> m_bCancel{false};

protected:
    CTransferThread(std::shared_ptr<CTransferJob> job, platform::HttpClient& client,
                    CTransferTimings timings);

private:
    void ApplySessionOptions(uint32_t connectRetries);
    void CloseHandlesQuietly();
    void WaitBeforeRetry();
    void ShowError(const CTransferJob& job);
    std::string AgentText() const;

    // Set before the thread starts, constant afterwards.
    std::shared_ptr<CTransferJob> m_pJob;
    platform::HttpClient& m_client;
    const CTransferTimings m_timings;
    const uint32_t m_dwThreadID;
    const std::shared_ptr<platform::HttpAbortSignal> m_pAbort;

    // The worker's, handed to the user-interface thread only while the worker waits in a send or has ended
    // (the channel's and m_endMutex's locks order the accesses). Declared so that they close request first.
    std::unique_ptr<CTransferSession> m_pSession;
    std::unique_ptr<platform::HttpConnection> m_pConnection;
    std::unique_ptr<platform::HttpRequest> m_pRequest;
    std::string m_strCurrentServer;
    int m_nAccessType = platform::kAccessPreconfig;
    bool m_bServerAccount = false;
    std::string m_strServerPassword, m_strServerUserName;
    bool m_bProxyAccount = false;
    std::string m_strProxyUserName, m_strProxyPassword;
    std::string m_strProxy;
    const std::string* m_pszProxyName = nullptr;  // &m_strProxy when a proxy is used
    uint16_t m_nServerPort = 80;
    bool m_bSecure = false;

    std::atomic<bool> m_bInSend{false};  // the worker waits in a send to the window

    mutable std::mutex m_endMutex;
    std::condition_variable m_endCondition;  // the thread function returned, or a cancel came
    bool m_bEnded = false;                   // guarded by m_endMutex
};
