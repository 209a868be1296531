// The HTTP session of a download: wraps the platform's session and turns its progress codes into the status
// texts that go to the notify window (UM_TRANSFERSTATUS, then UM_TRANSFERADDRESS with the address being
// fetched). Owned by the worker (CTransferThread); used on the worker thread, and closed on the
// user-interface thread only while the worker waits in a send or has ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http_client.h"
#include "transfer/transfer_notify.h"

class CTransferSession {
public:
    /// Opens a session on `client` and routes its status callback to OnStatusCallback (reporting starts
    /// with EnableStatusCallback). Null and the error when the client refuses.
    static platform::HttpOpened<CTransferSession> Open(platform::HttpClient& client,
                                                       const platform::HttpSessionConfig& config);
    virtual ~CTransferSession();
    CTransferSession(const CTransferSession&) = delete;
    CTransferSession& operator=(const CTransferSession&) = delete;

    platform::HttpSession& Http() { return *m_pHttp; }
    void SetOption(platform::HttpOption option, uint32_t value) { m_pHttp->SetOption(option, value); }
    void EnableStatusCallback();

    /// The status text of a progress code ("resolving name for %s", ..., "Unknown status: %d").
    static std::string StatusText(int status, std::string_view info);

    /// Sends the status text and then the address text to the notify window, when one is set.
    virtual void OnStatusCallback(uint32_t context, int status, std::string_view info);

    /// Where the status texts go; only the first session of a job gets one.
    CTransferNotifyTarget m_NotifyWnd;
    /// Server name followed by the object of the request being prepared.
    std::string m_strAddress;

private:
    explicit CTransferSession(std::unique_ptr<platform::HttpSession> http);
    std::unique_ptr<platform::HttpSession> m_pHttp;
};
