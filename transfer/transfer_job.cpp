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

CAddressParts SplitAddressParts(std::string_view address) {
    CAddressParts parts;
    std::string_view rest = address;
    if (const size_t scheme = address.find("://"); scheme != std::string_view::npos) {
        parts.scheme = address.substr(0, scheme);
        rest = address.substr(scheme + 3);
    }
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) {
        parts.hasAccount = true;
        parts.account = rest.substr(0, at);
        rest.remove_prefix(at + 1);
    }
    const size_t end = rest.find_first_of("/?#");
    parts.authority = rest.substr(0, end);
    if (end != std::string_view::npos) parts.path = rest.substr(end);
    return parts;
}

std::string DisplayAddress(std::string_view address) {
    const CAddressParts parts = SplitAddressParts(address);
    if (!parts.hasAccount) return std::string(address);
    std::string shown;
    if (address.find("://") != std::string_view::npos) shown.append(parts.scheme).append("://");
    shown.append(parts.authority).append(parts.path);
    return shown;
}
