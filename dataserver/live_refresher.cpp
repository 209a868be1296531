#include "dataserver/live_refresher.h"

#include <algorithm>

namespace dataserver {

LiveRefresher::LiveRefresher(std::shared_ptr<const CityList> cities, std::shared_ptr<DataFileSink> sink,
                             Config config)
    : cities_(std::move(cities)),
      sink_(std::move(sink)),
      config_(std::move(config)),
      random_(std::random_device{}()) {}

LiveRefresher::~LiveRefresher() {
    Stop();
}

void LiveRefresher::Start() {
    // Assigning to a joinable std::thread ends the process, so a second Start does nothing.
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

void LiveRefresher::Stop() {
    {
        // Without the lock, the flag could be set between Wait's check of it and its sleep, and
        // the notification would be lost.
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool LiveRefresher::Wait(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns the predicate's value: true when stopping, hence the negation. Once the
    // flag is set, even a zero wait returns false.
    return !wake_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

double LiveRefresher::Random() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_);
}

std::shared_ptr<const CityList> LiveRefresher::Cities() {
    const std::lock_guard<std::mutex> lock(citiesMutex_);
    return cities_;
}

bool LiveRefresher::ReadingsFor(const CityList& cities, std::vector<WeatherReading>& readings) {
    readings.clear();
    for (const City& city : cities.Cities()) {
        const auto it = lastReadings_.find(city.id);
        if (it == lastReadings_.end()) return false;
        readings.push_back(it->second);
    }
    return true;
}

void LiveRefresher::ChangeCities(std::shared_ptr<const CityList> cities, int addedId) {
    {
        const std::lock_guard<std::mutex> lock(citiesMutex_);
        cities_ = cities;
    }
    auto log = [this](const std::string& line) {
        if (config_.log) config_.log(line);
    };
    const std::lock_guard<std::mutex> publish(publishMutex_);
    if (lastReadings_.empty()) return;  // no live files yet: the first refresh brings the place
    if (addedId != 0) {
        const auto city = std::find_if(cities->Cities().begin(), cities->Cities().end(),
                                       [addedId](const City& c) { return c.id == addedId; });
        if (city == cities->Cities().end()) return;
        const RefreshResult result =
            FetchReadings(std::span<const City>(&*city, 1), config_.source, &stopping_, nullptr);
        if (!result.ok) {
            log("the weather of the added city " + std::to_string(addedId) +
                " could not be fetched: " + result.error + "; it comes with the next refresh");
            return;
        }
        lastReadings_[addedId] = result.readings.front();
    }
    std::vector<WeatherReading> readings;
    if (!ReadingsFor(*cities, readings)) return;
    std::string error;
    if (!sink_->Replace(BuildLiveDataFiles(*cities, readings), error)) {
        log("the data files with the changed cities could not be written: " + error);
    }
}

void LiveRefresher::Run() {
    auto log = [this](const std::string& line) {
        if (config_.log) config_.log(line);
    };
    std::chrono::milliseconds delay = config_.firstDelay;
    if (delay.count() > 0)
        log("the files are recent; the first refresh from the live source is in " + DescribeDuration(delay));
    int failuresInARow = 0;
    const PauseFunction pause = [this](std::chrono::milliseconds d) { return Wait(d); };
    while (Wait(delay)) {
        const auto started = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> publish(publishMutex_);
        const std::shared_ptr<const CityList> cities = Cities();
        const std::size_t cityCount = cities->Cities().size();
        const RefreshResult result = RunRefresh(*cities, config_.source, *sink_, &stopping_, pause);
        if (result.ok) {
            for (std::size_t i = 0; i < result.readings.size() && i < cityCount; ++i) {
                lastReadings_[cities->Cities()[i].id] = result.readings[i];
            }
        }
        publish.unlock();
        if (result.failure == RefreshFailure::kCancelled) break;
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        failuresInARow = result.ok ? 0 : failuresInARow + 1;
        delay = NextRefreshDelay(config_.schedule, result.ok, failuresInARow, result.retryAfter, Random());
        if (result.ok) {
            log("refreshed " + std::to_string(cityCount) + " cities from " + config_.source.baseUrl + " in " +
                std::to_string(result.requests) + (result.requests == 1 ? " request" : " requests") + " (" +
                DescribeDuration(took) + "); next refresh in " + DescribeDuration(delay) +
                (result.error.empty() ? "" : "; " + result.error));
        } else {
            log("refresh from " + config_.source.baseUrl + " failed: " + result.error +
                "; still serving the last good files; next attempt in " + DescribeDuration(delay));
        }
        if (config_.refreshed) config_.refreshed(result);
    }
}

}  // namespace dataserver
