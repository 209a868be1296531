/*
 * Fetches one weather reading per city over HTTP, publishes the resulting data files through a
 * sink, and works out how long to wait between requests and between refreshes. RunRefresh goes
 * from FetchReadings through BuildLiveDataFiles to the sink, and a failed fetch ends it before the
 * sink is touched. The functions keep no state between calls: the caller carries the count of
 * failures and any retry time from one result into NextRefreshDelay.
 */
#include "dataserver/live_refresh.h"

#include <algorithm>
#include <cmath>

#include "dataserver/source_http.h"

namespace dataserver {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The floor under every refresh delay, so that a zero or tiny period cannot make the caller spin.
constexpr milliseconds kShortestWait{100};
// Limits how long a server's retry time can put off the next attempt.
constexpr seconds kLongestRetryAfter{std::chrono::hours(24)};

// Starts from a fresh result, so readings from earlier batches are dropped and only the request
// count survives.
RefreshResult Failed(RefreshFailure failure, std::string error, int requests) {
    RefreshResult result;
    result.failure = failure;
    result.error = std::move(error);
    result.requests = requests;
    return result;
}

// Numbers count from 1 in the message: batch 1 of 3 with first 50 and count 50 reads "batch 2 of 3
// (cities 51 to 100)".
std::string BatchName(std::size_t batch, std::size_t batches, std::size_t first, std::size_t count) {
    return "batch " + std::to_string(batch + 1) + " of " + std::to_string(batches) + " (cities " +
           std::to_string(first + 1) + " to " + std::to_string(first + count) + ")";
}

}  // namespace

// All or nothing: the first batch that fails ends the fetch. An empty city list sends no request
// and succeeds with no readings.
RefreshResult FetchReadings(std::span<const City> cities, const LiveSourceConfig& config,
                            const std::atomic<bool>* cancel, const PauseFunction& pause) {
    // A batch size of 0 would divide by zero in the next line, which rounds up: 120 cities in
    // batches of 50 make 3 batches, the last with 20.
    const std::size_t batchSize = std::max<std::size_t>(config.batchSize, 1);
    const std::size_t batches = (cities.size() + batchSize - 1) / batchSize;
    RefreshResult result;
    result.readings.reserve(cities.size());
    for (std::size_t batch = 0; batch < batches; ++batch) {
        // Pauses only between batches. A false return from `pause` means it was told to stop.
        if (batch > 0 && config.batchPause.count() > 0 && pause && !pause(config.batchPause))
            return Failed(RefreshFailure::kCancelled, "stopped", result.requests);
        // Checked after the pause, so a stop that came meanwhile prevents the next request.
        if (cancel && cancel->load()) return Failed(RefreshFailure::kCancelled, "stopped", result.requests);
        const std::size_t first = batch * batchSize;
        const std::span<const City> part = cities.subspan(first, std::min(batchSize, cities.size() - first));
        const std::string where = BatchName(batch, batches, first, part.size());

        SourceRequest request;
        request.url = OpenMeteoRequestUrl(config.baseUrl, part);
        request.userAgent = config.userAgent;
        request.timeout = config.timeout;
        request.cancel = cancel;
        const SourceResponse response = HttpGet(request);
        // Counted before the outcome is looked at, so failed requests are included.
        ++result.requests;

        using Outcome = SourceResponse::Outcome;
        switch (response.outcome) {
            case Outcome::kAnswered:
                break;
            case Outcome::kTimedOut:
                return Failed(RefreshFailure::kTimedOut, where + ": " + response.error, result.requests);
            case Outcome::kCancelled:
                return Failed(RefreshFailure::kCancelled, "stopped", result.requests);
            case Outcome::kTooLarge:
                return Failed(RefreshFailure::kBrokenAnswer, where + ": " + response.error, result.requests);
            case Outcome::kFailed:
                return Failed(RefreshFailure::kNoConnection, where + ": " + response.error, result.requests);
        }
        if (response.status != 200) {
            const std::string reason = OpenMeteoErrorReason(response.body);
            std::string error = where + ": HTTP " + std::to_string(response.status);
            if (!reason.empty()) error += " (" + reason + ")";
            RefreshFailure failure = RefreshFailure::kRefused;
            if (response.status == 429) {
                failure = RefreshFailure::kRateLimited;
                if (response.retryAfter) error += ", retry after " + DescribeDuration(*response.retryAfter);
            } else if (response.status >= 500) {
                failure = RefreshFailure::kServerError;
            }
            RefreshResult failed = Failed(failure, std::move(error), result.requests);
            // A 503 counts as a server error, yet its retry time is passed on just like that of a
            // 429.
            if (response.status == 429 || response.status == 503) failed.retryAfter = response.retryAfter;
            return failed;
        }
        OpenMeteoAnswer answer = ReadOpenMeteoAnswer(response.body, part);
        if (!answer.ok)
            return Failed(RefreshFailure::kBrokenAnswer, where + ": " + answer.error, result.requests);
        // Appending batch by batch keeps the readings in city order, which BuildLiveDataFiles
        // needs to pair them by index.
        result.readings.insert(result.readings.end(), answer.readings.begin(), answer.readings.end());
    }
    result.ok = true;
    return result;
}

// When the sink refuses the files, the result turns into a failure but keeps its readings and
// request count.
RefreshResult RunRefresh(const CityList& cities, const LiveSourceConfig& config, DataFileSink& sink,
                         const std::atomic<bool>* cancel, const PauseFunction& pause) {
    RefreshResult result = FetchReadings(cities.Cities(), config, cancel, pause);
    if (!result.ok) return result;
    const DataFiles files = BuildLiveDataFiles(cities, result.readings);
    std::string error;
    if (!sink.Replace(files, error)) {
        result.ok = false;
        result.failure = RefreshFailure::kNotPublished;
        result.error = error;
    } else if (!error.empty()) {
        result.error = error;  // replaced, with a warning
    }
    return result;
}

// Counts each city as one call per refresh and plans with four fifths of the daily allowance,
// rounding up to whole seconds. With a budget of 8000 calls, 1000 cities would need 1000 * 86400 /
// 8000 = 10800 s, or 3 hours.
std::chrono::seconds DefaultPublicPeriod(std::size_t cityCount) {
    const long long budget = kPublicCallsPerDay * 4 / 5;
    const long long needed = (static_cast<long long>(cityCount) * 86400 + budget - 1) / budget;
    return std::max(kShortestPublicPeriod, seconds(needed));
}

// Spreads batches so that the cities asked for per minute stay within five sixths of the
// allowance. At 500 a minute, batches of 50 would be 60000 * 50 / 500 = 6000 ms apart; a list that
// fits in one minute's share needs no pause.
std::chrono::milliseconds PublicBatchPause(std::size_t cityCount, std::size_t batchSize) {
    const std::size_t perMinute = kPublicCallsPerMinute * 5 / 6;
    if (cityCount <= perMinute) return milliseconds(0);
    return milliseconds(static_cast<long long>(60000 * std::max<std::size_t>(batchSize, 1) / perMinute));
}

// A period of one hour gives up to 5 minutes of jitter and a first retry after 5 minutes; for
// longer periods the jitter stays at 5 minutes while the first retry keeps growing.
RefreshSchedule ScheduleForPeriod(std::chrono::milliseconds period) {
    RefreshSchedule schedule;
    schedule.period = std::max(period, kShortestWait);
    schedule.jitter = std::min<milliseconds>(schedule.period / 12, std::chrono::minutes(5));
    schedule.firstRetry = std::max(schedule.period / 12, kShortestWait);
    return schedule;
}

// After a success the wait is the period; after failures it doubles from the first retry up to the
// period. With a first retry of 5 minutes and a period of 60, failures in a row wait 5, 10, 20,
// 40, then 60 minutes, before jitter.
std::chrono::milliseconds NextRefreshDelay(const RefreshSchedule& schedule, bool ok, int failuresInARow,
                                           std::optional<std::chrono::seconds> retryAfter, double random01) {
    // A random value that is not finite counts as 0, since clamp would let NaN through into the
    // rounding.
    const double share = std::clamp(std::isfinite(random01) ? random01 : 0.0, 0.0, 1.0);
    const milliseconds jitter(static_cast<long long>(std::llround(schedule.jitter.count() * share)));
    if (ok) return std::max(schedule.period, kShortestWait) + jitter;
    milliseconds wait = schedule.firstRetry;
    for (int n = 1; n < failuresInARow && wait < schedule.period; ++n) wait *= 2;
    wait = std::min(wait, schedule.period);
    // Applied after the cap, so a server may ask for more than the period; a shorter request does
    // not cut the wait.
    if (retryAfter) wait = std::max<milliseconds>(wait, std::min(*retryAfter, kLongestRetryAfter));
    return std::max(wait, kShortestWait) + jitter;
}

// Each unit is rounded before it is compared with its limit, so 3570 s becomes "1 h" and not "60
// min". Seconds run up to 119, and 5400 s gives "1 h 30 min".
std::string DescribeDuration(std::chrono::milliseconds duration) {
    const long long ms = duration.count();
    if (ms < 1000) return std::to_string(ms) + " ms";
    const long long s = (ms + 500) / 1000;
    if (s < 120) return std::to_string(s) + " s";
    const long long minutes = (s + 30) / 60;
    if (minutes < 60) return std::to_string(minutes) + " min";
    const long long hours = minutes / 60;
    const long long rest = minutes % 60;
    return std::to_string(hours) + " h" + (rest ? " " + std::to_string(rest) + " min" : std::string());
}

}  // namespace dataserver
