// The frog's data update: the download of the data file (its job record, its worker and the window's end of
// the worker's channel), the one-shot automatic update after start-up (TIMER_UPDATE), the hourly freshness
// check, the cached data file, and the rule for a background check that fails (at most one box a day, no
// beep). The frog window owns one, keeps the data store itself and shows what the signals hand it.
// User-interface thread only; the worker reaches it through its channel.
#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/http_client.h"
#include "transfer/transfer_thread.h"
#include "weather/cached_data_file.h"

class CDataUpdate : public QObject {
    Q_OBJECT
public:
    struct Options {
        /// Delay of the one-shot automatic update after start-up (TIMER_UPDATE).
        int updateDelayMs = 30000;
        /// How often a running frog with automatic update on checks that its data is still from today.
        std::chrono::milliseconds freshnessCheckPeriod{std::chrono::hours(1)};
        /// Time limits of the downloads; the body limit is held to what the cached file reads
        /// (CCachedDataFile::kMaxFileSize).
        CTransferTimings transferTimings;
        /// The HTTP client of the downloads (not owned; must outlive every worker); null: the program's.
        platform::HttpClient* httpClient = nullptr;
    };

    /// `messageOwner` is the window the boxes belong to (the frog); nothing starts yet.
    CDataUpdate(QWidget* messageOwner, Options options);
    /// Stops a running download for good.
    ~CDataUpdate() override;

    /// Starts the automatic update and the freshness check when automatic update is on
    /// (CDiveresesPropPage/m_bDontConnect2Net is 0).
    void StartTimers();
    /// Follows the automatic-update setting as it is now: on starts the freshness check (when it is not
    /// running), off stops it and a pending automatic update.
    void ApplyAutomaticUpdate();

    /// Fetches the data file of the current language on a worker thread; nothing while a download runs.
    /// `quiet`: a background check whose failure shows at most one box a day and no beep. False when no
    /// download was started (one runs already, or the start failed and said so in a box).
    bool StartDownload(bool quiet = false);
    /// Stops a running download for good (at shutdown); no signal follows.
    void StopTransfer();

    /// The address of a language's data file: DataServer/BaseURL when set, else the build's address.
    static std::string DataFileAddress(int language);
    /// The folder the data files are fetched from, ending in '/': DataServer/BaseURL, else the build's.
    static std::string DataFolderAddress();
    /// Whether a download's worker is alive.
    bool TransferRunning() const { return m_pWorker != nullptr; }

    CCachedDataFile& CachedFile() { return m_cachedFile; }
    QTimer& UpdateTimer() { return m_updateTimer; }
    QTimer& FreshnessTimer() { return m_freshnessTimer; }

    /// A download is running (set by its start, cleared by its completion or by a start that fails).
    bool m_bTransferRunning = false;

signals:
    /// A download has started.
    void DownloadStarted(bool quiet);
    /// The running download has ended, before its text is cached: the window loads `text` (the received
    /// text; what came, when `failed`) and shows it, except after a failed background check, which changes
    /// nothing. Sent inside the completion handling.
    void DownloadEnded(const std::string& text, bool failed, bool quiet);
    /// The completion handling is over (text cached, beep and boxes done): the last step of a download.
    void DownloadFinished(bool failed, bool quiet);
    /// TIMER_UPDATE ran out (it has stopped itself): the window fetches data when it has none or it was
    /// stale at start.
    void UpdateDue();

private:
    bool StartTransferJob(const std::string& address, int language, bool quiet);
    /// The completion handling of UM_TRANSFERDONE, for the job it was handed.
    void OnTransferDone(const std::shared_ptr<CTransferJob>& job);
    void OnUpdateTimer();
    void OnFreshnessCheck();

    QPointer<QWidget> messageOwner_;
    Options options_;
    CCachedDataFile m_cachedFile;
    QTimer m_updateTimer;
    QTimer m_freshnessTimer;
    // The running download: the window's end of the worker's channel, the job and its worker.
    std::unique_ptr<CTransferNotifyWindow> m_notify;
    std::shared_ptr<CTransferJob> m_pJob;
    std::shared_ptr<CTransferThread> m_pWorker;
    // Held through the completion handling of UM_TRANSFERDONE up to its beep, so that a second handling
    // (a box of the first runs an event loop on the same thread) finds the first one's state settled.
    std::recursive_mutex m_completionLock;
    QDate lastQuietReport_;  // the day a background check last reported its failure
};
