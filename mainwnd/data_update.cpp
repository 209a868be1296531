#include "mainwnd/data_update.h"

#include <QApplication>
#include <algorithm>
#include <cstdint>

#include "build_config.h"
#include "i18n/translator.h"
#include "platform/message_box.h"
#include "settings/settings_catalogue.h"
#include "transfer/transfer_settings.h"
#include "weather/weather_data_store.h"

CDataUpdate::CDataUpdate(QWidget* messageOwner, Options options)
    : messageOwner_(messageOwner), options_(std::move(options)) {
    // What a download may deliver is what the cached file can read back: one limit, on the same text.
    static_assert(CCachedDataFile::kMaxFileSize <= UINT32_MAX);
    options_.transferTimings.maxBodySize =
        std::min<uint32_t>(options_.transferTimings.maxBodySize, uint32_t{CCachedDataFile::kMaxFileSize});
    m_updateTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &CDataUpdate::OnUpdateTimer);
    connect(&m_freshnessTimer, &QTimer::timeout, this, &CDataUpdate::OnFreshnessCheck);
    m_notify = std::make_unique<CTransferNotifyWindow>([this](const CTransferMessage& message) -> intptr_t {
        if (message.message == UM_TRANSFERDONE) OnTransferDone(message.job);
        return 0;  // the notifications of the worker are left unhandled
    });
    m_cachedFile.SetMessageOwner(messageOwner);
}

CDataUpdate::~CDataUpdate() {
    StopTransfer();
}

void CDataUpdate::StartTimers() {
    if (settings::ReadFlag(settings::kDontConnect2Net)) return;
    m_updateTimer.start(options_.updateDelayMs);
    m_freshnessTimer.start(static_cast<int>(options_.freshnessCheckPeriod.count()));
}

void CDataUpdate::ApplyAutomaticUpdate() {
    if (settings::ReadFlag(settings::kDontConnect2Net)) {
        m_updateTimer.stop();
        m_freshnessTimer.stop();
    } else if (!m_freshnessTimer.isActive()) {
        m_freshnessTimer.start(static_cast<int>(options_.freshnessCheckPeriod.count()));
    }
}

std::string CDataUpdate::DataFolderAddress() {
    std::string base = settings::ReadText(settings::kServerBaseUrl);
    if (base.empty()) base = build_config::kDataServerUrl;
    if (base.back() != '/') base += '/';
    return base;
}

std::string CDataUpdate::DataFileAddress(int language) {
    return DataFolderAddress() + CTranslator::DataFileName(language);
}

bool CDataUpdate::StartDownload(bool quiet) {
    if (m_bTransferRunning) return false;
    const int language = CTranslator::CurrentLanguage();
    m_bTransferRunning = true;
    if (!StartTransferJob(DataFileAddress(language), language, quiet)) {
        m_bTransferRunning = false;
        platform::ShowMessage(messageOwner_, QStringLiteral("Error in thread file transfer"));
        return false;
    }
    emit DownloadStarted(quiet);
    return true;
}

bool CDataUpdate::StartTransferJob(const std::string& address, int language, bool quiet) {
    if (m_pWorker) return true;
    auto job = CreateTransferJob(address, language, ReadTransferSettings(), m_notify->Target());
    job->m_bQuiet = quiet;
    // A "successful" reply without a single weather record (a portal's or a proxy's page) fails the job.
    job->m_fnAcceptText = [](std::string_view text) { return CWeatherDataStore::HasRecords(text); };
    m_pJob = job;
    platform::HttpClient& client = options_.httpClient ? *options_.httpClient : platform::DefaultHttpClient();
    auto worker = CTransferThread::Create(job, client, options_.transferTimings);
    if (!worker) {
        platform::ShowMessage(messageOwner_, QStringLiteral("Cannot Start New Thread"));
        m_pJob.reset();
        return false;
    }
    m_pWorker = worker;
    if (!m_pWorker->CreateThread()) {
        platform::ShowMessage(messageOwner_, QStringLiteral("Cannot Create New Thread"));
        m_pWorker.reset();
        m_pJob.reset();
        return false;
    }
    return true;
}

void CDataUpdate::OnTransferDone(const std::shared_ptr<CTransferJob>& job) {
    bool ours = false;
    bool quietFailure = false;
    {
        std::lock_guard lock(m_completionLock);
        m_bTransferRunning = false;
        if (m_pWorker && job && job->m_dwThreadID == m_pWorker->ThreadId()) {
            ours = true;
            // Stopped first: nothing below may let the automatic update start a second download.
            m_updateTimer.stop();
            emit DownloadEnded(job->m_strText, job->m_bFailed, job->m_bQuiet);
            m_pWorker->CancelTransfer();
            m_pWorker.reset();
            if (!job->m_bFailed) m_cachedFile.WriteText(job->m_strText, job->m_nLanguage);
            quietFailure = job->m_bQuiet && job->m_bFailed;
            // The worker has shown its box for a failure in the foreground: the day's checks say no more.
            if (!job->m_bQuiet && job->m_bFailed) lastQuietReport_ = QDate::currentDate();
            if (m_pJob == job) m_pJob.reset();
        }
        if (!job || !job->m_bQuiet) QApplication::beep();
    }
    if (quietFailure && lastQuietReport_ != QDate::currentDate()) {
        lastQuietReport_ = QDate::currentDate();
        platform::ShowMessage(
            messageOwner_,
            QStringLiteral("Error %1").arg(QString::fromStdString(DisplayAddress(job->m_strAddress))), {},
            platform::MessageButtons::Ok, platform::MessageIcon::Error);
    }
    if (ours) emit DownloadFinished(job->m_bFailed, job->m_bQuiet);
}

void CDataUpdate::OnUpdateTimer() {
    m_updateTimer.stop();
    emit UpdateDue();
}

void CDataUpdate::OnFreshnessCheck() {
    if (settings::ReadFlag(settings::kDontConnect2Net) || m_bTransferRunning) return;
    m_cachedFile.SetLanguage(CTranslator::CurrentLanguage());
    if (!m_cachedFile.IsFresh()) StartDownload(true);
}

void CDataUpdate::StopTransfer() {
    if (m_pWorker) m_pWorker->StopForGood();
    m_pWorker.reset();
    m_pJob.reset();
    m_bTransferRunning = false;
}
