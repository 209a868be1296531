// One refresh of the data files from Open-Meteo, and when the next one is due. A refresh asks for the cities
// in batches, one request per batch, reads the answers by position, and hands a complete new set of the ten
// files to the sink only when every batch succeeded; otherwise the last good files stay and the result says
// what failed. Pure but for the HTTP requests and the sink; call from one thread at a time (the refresher).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dataserver/city_list.h"
#include "dataserver/data_file_store.h"
#include "dataserver/live_data_files.h"
#include "dataserver/open_meteo.h"

namespace dataserver {

struct LiveSourceConfig {
    std::string baseUrl{kOpenMeteoPublicUrl};  // no trailing '/'
    std::string userAgent;
    std::chrono::milliseconds timeout{30000};  // per request
    std::size_t batchSize = 100;               // places per request
    /// Between two requests of one refresh, so that a long list stays under the source's per-minute limit.
    std::chrono::milliseconds batchPause{0};
};

enum class RefreshFailure {
    kNone,
    kTimedOut,      // a request got no complete answer in time
    kRateLimited,   // 429: the source asks us to wait (retryAfter, when it said how long)
    kServerError,   // 5xx
    kRefused,       // another status: the source did not accept the request (its reason is in the error)
    kBrokenAnswer,  // 200 but no usable answer: broken JSON, fewer places than asked, a value missing
    kNoConnection,  // no answer at all (name, connection, proxy, TLS)
    kCancelled,     // the server is stopping
    kNotPublished,  // everything fetched, but the files could not be replaced
};

struct RefreshResult {
    bool ok = false;
    RefreshFailure failure = RefreshFailure::kNone;
    std::optional<std::chrono::seconds> retryAfter;
    int requests = 0;                      // requests sent, the failed one included
    std::vector<WeatherReading> readings;  // when ok: one per city
    std::string error;                     // when not ok: which batch and what, for the log
};

/// Waits up to the duration between two requests; false when the refresh is to end instead.
using PauseFunction = std::function<bool(std::chrono::milliseconds)>;

/// The readings of all `cities`, batch by batch, stopping at the first batch that fails.
RefreshResult FetchReadings(std::span<const City> cities, const LiveSourceConfig& config,
                            const std::atomic<bool>* cancel, const PauseFunction& pause);

/// FetchReadings, then the ten files of the readings into `sink`.
RefreshResult RunRefresh(const CityList& cities, const LiveSourceConfig& config, DataFileSink& sink,
                         const std::atomic<bool>* cancel, const PauseFunction& pause);

struct RefreshSchedule {
    std::chrono::milliseconds period{std::chrono::hours(1)};        // between two good refreshes
    std::chrono::milliseconds jitter{std::chrono::minutes(5)};      // at most this much is added at random
    std::chrono::milliseconds firstRetry{std::chrono::minutes(5)};  // after the first failure; doubles
};

/// The public API's limits, as Open-Meteo states them for free use: every place of a request counts as one
/// call; 600 calls a minute, 10 000 a day.
inline constexpr int kPublicCallsPerMinute = 600;
inline constexpr int kPublicCallsPerDay = 10000;
/// Never more often than hourly: the models behind the API update no faster.
inline constexpr std::chrono::seconds kShortestPublicPeriod{3600};

/// The period with the public API: hourly, or longer where `cityCount` places an hour would spend more than
/// four fifths of the daily calls (a restart or a retry needs some left).
std::chrono::seconds DefaultPublicPeriod(std::size_t cityCount);

/// The pause between two requests to the public API so that a refresh of `cityCount` places in batches of
/// `batchSize` stays within five sixths of the per-minute calls; none for a list that fits anyway.
std::chrono::milliseconds PublicBatchPause(std::size_t cityCount, std::size_t batchSize);

/// A schedule for a period: up to a twelfth of it (at most five minutes) at random on top, and retries
/// after a failure starting at a twelfth of it (at least 100 ms).
RefreshSchedule ScheduleForPeriod(std::chrono::milliseconds period);

/// How long to wait after a refresh. After a good one: the period plus `random01` (0 ... 1) of the jitter.
/// After the n-th failure in a row (n >= 1): firstRetry * 2^(n-1), at most the period, at least what the
/// source's Retry-After asks (up to a day), plus the jitter share; never a tight loop.
std::chrono::milliseconds NextRefreshDelay(const RefreshSchedule& schedule, bool ok, int failuresInARow,
                                           std::optional<std::chrono::seconds> retryAfter, double random01);

/// "1 h 23 min", "5 min", "12 s", "250 ms": a wait for a log line.
std::string DescribeDuration(std::chrono::milliseconds duration);

}  // namespace dataserver
