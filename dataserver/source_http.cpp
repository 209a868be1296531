/*
 * Performs one blocking GET with libcurl and sorts the result into an Outcome. HttpGet keeps a
 * small record on its stack and hands it to three callbacks, which collect the body, pick out
 * Retry-After and watch the cancel flag. A callback that stops the transfer notes its reason in
 * that record, and HttpGet reads it afterwards to choose the outcome. Calls share nothing but the
 * one-time setup of libcurl.
 */
#include "dataserver/source_http.h"

#include <curl/curl.h>

#include <charconv>
#include <ctime>
#include <memory>
#include <mutex>

namespace dataserver {
namespace {

// Lets unique_ptr release the handle on each way out of HttpGet.
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// Borrows the request and response of the running HttpGet call. The flags are needed because
// curl's result code only says that a callback ended the transfer, not why.
struct Transfer {
    const SourceRequest* request = nullptr;
    SourceResponse* response = nullptr;
    bool tooLarge = false;
    bool cancelled = false;
};

// The callbacks are C callbacks: nothing may throw out of them, so they only append and compare.
size_t BodyData(char* data, size_t size, size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string& body = transfer->response->body;
    // Checked before appending, so the body never exceeds the limit; exactly maxBodyBytes is still
    // accepted. The bytes counted are the decoded ones, so a small compressed answer that unpacks
    // to a huge one is stopped too.
    if (body.size() + bytes > transfer->request->maxBodyBytes) {
        transfer->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    try {
        body.append(data, bytes);
    } catch (...) {
        // Running out of memory is reported as too large as well.
        transfer->tooLarge = true;
        return 0;
    }
    return bytes;
}

size_t HeaderLine(char* data, size_t size, size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // curl passes one header line per call, with its line end and without a terminating zero,
    // hence the explicit length.
    std::string_view line(data, bytes);
    // A new status line starts the headers of another answer (after a 100 Continue, or through a proxy's
    // CONNECT): only the last answer's Retry-After counts.
    if (line.starts_with("HTTP/")) transfer->response->retryAfter.reset();
    constexpr std::string_view kName = "retry-after:";
    if (line.size() > kName.size()) {
        bool matches = true;
        // Header names ignore case, so the line's letters are lowered by hand, for ASCII only and
        // independent of the locale; kName must therefore stay in lower case.
        for (std::size_t i = 0; i < kName.size() && matches; ++i) {
            const char c = line[i];
            matches = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == kName[i];
        }
        if (matches) {
            // ParseRetryAfter takes a number only if it fills the whole text, so " 120\r\n" has to
            // become "120" first.
            std::string_view value = line.substr(kName.size());
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.remove_suffix(1);
            transfer->response->retryAfter =
                ParseRetryAfter(value, static_cast<long long>(std::time(nullptr)));
        }
    }
    // Any other count would make curl abort the transfer.
    return bytes;
}

// curl calls this repeatedly during the transfer, also while no data arrives, so a cancel is
// noticed even when the server is silent.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->request->cancel && transfer->request->cancel->load()) {
        transfer->cancelled = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

}  // namespace

// call_once makes threads that arrive together wait until the first has finished the setup.
void InitSourceHttp() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, long long now) {
    if (value.empty()) return {};
    long long seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Only a number that fills the text counts as seconds; everything else, a number too large for
    // long long included, is tried as a date.
    if (ec == std::errc() && end == value.data() + value.size()) {
        if (seconds < 0) return {};
        return std::chrono::seconds(seconds);
    }
    // curl_getdate needs a terminating zero, which a string_view does not promise. It returns -1
    // for text it cannot read.
    const std::string text(value);
    const time_t when = curl_getdate(text.c_str(), nullptr);
    if (when < 0) return {};
    // A date at 1000 with `now` at 940 gives 60 seconds.
    return std::chrono::seconds(when > now ? static_cast<long long>(when) - now : 0);
}

SourceResponse HttpGet(const SourceRequest& request) {
    InitSourceHttp();
    SourceResponse response;
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        response.error = "cannot start an HTTP request (curl_easy_init failed)";
        return response;
    }
    Transfer transfer{&request, &response};
    CURL* e = easy.get();
    // Starts out empty so that the end of the function can tell whether curl wrote a description.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: it comes back as kAnswered with its 3xx status.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // whatever curl can decode; JSON packs well
    // curl reads 0 as no time limit at all, so the request's timeout should be above 0.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // Ends the transfer early when the announced length is already too big; BodyData covers
    // answers that announce none or grow when decoded.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, BodyData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, HeaderLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    // Progress is called only when this is switched off.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    // No CURLOPT_PROXY: curl then takes the proxy from http_proxy / https_proxy / all_proxy and honours
    // no_proxy, as every other program of the machine does.

    const CURLcode result = curl_easy_perform(e);
    // An HTTP error such as 404 or 503 also arrives here, so callers must look at `status`.
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        response.outcome = SourceResponse::Outcome::kAnswered;
        response.status = static_cast<int>(status);
        return response;
    }
    // A broken transfer may leave part of a body behind; without this a caller could take it for
    // an answer.
    response.body.clear();
    response.retryAfter.reset();
    // The callbacks' own reasons come first, since curl reports those cases only as an aborted
    // transfer or a write error.
    if (transfer.cancelled) {
        response.outcome = SourceResponse::Outcome::kCancelled;
        response.error = "cancelled";
    } else if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        response.outcome = SourceResponse::Outcome::kTooLarge;
        response.error = "the answer is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        response.outcome = SourceResponse::Outcome::kTimedOut;
        response.error = "no answer within " + std::to_string(request.timeout.count()) + " ms";
    } else {
        response.outcome = SourceResponse::Outcome::kFailed;
        response.error = errorText[0] ? errorText : curl_easy_strerror(result);
    }
    return response;
}

}  // namespace dataserver
