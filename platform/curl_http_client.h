// The HTTP client over libcurl's easy interface. Each connection keeps one curl handle (so a second request
// to the same server may reuse its connection); a request performs the whole exchange in Send and then hands
// the body out of memory, at most the body limit. Progress comes from curl's resolver-start, open-socket,
// pre-request, header and close-socket hooks. Failures that loopback cannot produce (a connect time-out, a
// name that does not resolve) can be injected per host for tests. The client object is thread-safe and must
// outlive what it opened; what it opens belongs to the thread that uses it.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/http_client.h"

namespace platform {

/// A failure the client acts out for a host instead of reaching the network.
enum class HttpFault {
    kNone,
    kNameNotResolved,  // the look-up fails at once: kNameNotResolved
    kConnectTimeout,   // each connect attempt waits the connect time-out, then times out: kTimeout
};

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;

    HttpOpened<HttpSession> OpenSession(const HttpSessionConfig& config) override;

    /// Makes every connect to `host` (the proxy's host when a session names a proxy) act out `fault`.
    void InjectFault(const std::string& host, HttpFault fault);
    void ClearFaults();
    HttpFault FaultFor(const std::string& host) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, HttpFault> faults_;  // guarded by mutex_
};

/// The error number of a curl result (CURLcode), `osErrno` being curl's CURLINFO_OS_ERRNO for it.
int HttpErrorFromCurlCode(int curlCode, long osErrno);

}  // namespace platform
