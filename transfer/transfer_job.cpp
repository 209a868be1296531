/*
 * Starts a job record with what the window knows beforehand, and strips the account from an
 * address before it is shown.
 */
#include "transfer/transfer_job.h"

std::shared_ptr<CTransferJob> CreateTransferJob(std::string address, int language, CTransferSettings settings,
                                                CTransferNotifyTarget notify) {
    // Fields not set here keep their defaults until the worker fills them.
    auto job = std::make_shared<CTransferJob>();
    job->m_strAddress = std::move(address);
    job->m_bFailed = false;
    job->m_nLanguage = language;
    job->m_Settings = std::move(settings);
    job->m_NotifyWnd = std::move(notify);
    return job;
}

std::string DisplayAddress(std::string_view address) {
    const size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return std::string(address);
    const size_t hostStart = scheme + 3;
    const size_t hostEnd = address.find_first_of("/?#", hostStart);
    const std::string_view authority =
        address.substr(hostStart, hostEnd == std::string_view::npos ? std::string_view::npos : hostEnd - hostStart);
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(address);
    std::string shown(address.substr(0, hostStart));
    shown += authority.substr(at + 1);
    if (hostEnd != std::string_view::npos) shown += address.substr(hostEnd);
    return shown;
}
