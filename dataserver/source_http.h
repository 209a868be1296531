// One HTTP GET of a live weather source, through libcurl: with an identifying User-Agent, through the proxy
// the environment names (http_proxy, https_proxy, no_proxy, as curl reads them), within a time limit, with a
// cap on the body, and abandoned soon after a cancel flag is set. Each call has its own curl handle; any
// thread, several at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace dataserver {

struct SourceRequest {
    std::string url;  // http:// or https://; no other scheme is followed
    std::string userAgent;
    std::chrono::milliseconds timeout{30000};     // for the whole request, connecting included
    std::size_t maxBodyBytes = 16 * 1024 * 1024;  // a longer answer is no weather answer
    const std::atomic<bool>* cancel = nullptr;    // set: give up as soon as curl next looks
};

struct SourceResponse {
    enum class Outcome {
        kAnswered,   // an HTTP answer came, whatever its status
        kTimedOut,   // no complete answer within the time limit
        kTooLarge,   // the body grew past maxBodyBytes
        kCancelled,  // the cancel flag was set
        kFailed,     // no answer: name not resolved, connection refused, TLS failure, ...
    };
    Outcome outcome = Outcome::kFailed;
    int status = 0;  // the HTTP status when answered
    std::string body;
    /// The Retry-After of the answer (seconds, or an HTTP date turned into seconds from now).
    std::optional<std::chrono::seconds> retryAfter;
    std::string error;  // when not answered: curl's description, for the log
};

/// Initialises libcurl for the process; call once before any thread starts (HttpGet calls it too, safely,
/// for a program that does not).
void InitSourceHttp();

SourceResponse HttpGet(const SourceRequest& request);

/// A Retry-After value: whole seconds ("120") or an HTTP date, relative to `now` (seconds since the epoch).
/// Nothing for anything else; a date in the past gives 0.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, long long now);

}  // namespace dataserver
