#include "transfer/transfer_session.h"

namespace {

struct StatusRow {
    int status;
    const char* text;  // "%s" stands for the status information
};

// StatusText takes the first row whose code matches; a code without a row yields its number
// instead.
constexpr StatusRow kStatusTexts[] = {
    {platform::http_status::kResolvingName, "resolving name for %s"},
    {platform::http_status::kNameResolved, "resolved name for %s!"},
    {platform::http_status::kConnectingToServer, "Connecting to server..."},
    {platform::http_status::kConnectedToServer, "Connected to server!"},
    {platform::http_status::kSendingRequest, "Sending request..."},
    {platform::http_status::kRequestSent, "Request sent"},
    {platform::http_status::kReceivingResponse, "Receiving response..."},
    {platform::http_status::kResponseReceived, "Response received!"},
    {platform::http_status::kClosingConnection, "Closing connection..."},
    {platform::http_status::kConnectionClosed, "Connection close!"},
    {platform::http_status::kHandleCreated, "Connection created!"},
    {platform::http_status::kHandleClosing, "Closing Connection..."},
    {platform::http_status::kRequestComplete, "request complete"},
    {platform::http_status::kRedirect, "Redirected to URL"},
    {platform::http_status::kStateChange, "Busy"},
};

}  // namespace

platform::HttpOpened<CTransferSession> CTransferSession::Open(platform::HttpClient& client,
                                                              const platform::HttpSessionConfig& config) {
    platform::HttpOpened<platform::HttpSession> opened = client.OpenSession(config);
    // A refusal without an error number becomes kInternalError, so a null handle never comes with
    // error 0.
    if (!opened.handle) return {nullptr, opened.error ? opened.error : platform::http_error::kInternalError};
    return {std::unique_ptr<CTransferSession>(new CTransferSession(std::move(opened.handle))), 0};
}

CTransferSession::CTransferSession(std::unique_ptr<platform::HttpSession> http) : m_pHttp(std::move(http)) {}

CTransferSession::~CTransferSession() {
    m_strAddress.clear();
    // The registered callback holds a raw `this`, so it is removed before m_pHttp is destroyed.
    m_pHttp->EnableStatusCallback({});
}

void CTransferSession::EnableStatusCallback() {
    m_pHttp->EnableStatusCallback([this](uint32_t context, int status, std::string_view info) {
        OnStatusCallback(context, status, info);
    });
}

std::string CTransferSession::StatusText(int status, std::string_view info) {
    for (const StatusRow& row : kStatusTexts) {
        if (row.status != status) continue;
        std::string text = row.text;
        // With info "example.org", "resolving name for %s" becomes "resolving name for
        // example.org"; rows without "%s" ignore info.
        if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, info);
        return text;
    }
    return "Unknown status: " + std::to_string(status);
}

void CTransferSession::OnStatusCallback(uint32_t, int status, std::string_view info) {
    // The worker relies on this test to silence a session: it clears m_NotifyWnd before closing
    // handles on the window's thread.
    if (!m_NotifyWnd.IsSet()) return;
    m_NotifyWnd.Send({UM_TRANSFERSTATUS, 0, nullptr, StatusText(status, info)});
    m_NotifyWnd.Send({UM_TRANSFERADDRESS, 0, nullptr, m_strAddress});
}
