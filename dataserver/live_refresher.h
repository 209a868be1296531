// The thread that keeps the data files fresh from a live source: a refresh at start (or when the last one
// is a period old), then one each period with a few random minutes on top, retries with a growing pause after
// a failure, and a log line for each outcome. Owned by main() (or a test); Start and Stop from the owning
// thread; the refreshes run on the refresher's own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "dataserver/live_refresh.h"

namespace dataserver {

class LiveRefresher {
public:
    struct Config {
        LiveSourceConfig source;
        RefreshSchedule schedule;
        std::chrono::milliseconds firstDelay{0};  // before the first refresh
        /// Receives one line per refresh; called from the refresher's thread.
        std::function<void(std::string_view)> log;
        /// Called after each refresh with its result, from the refresher's thread (for tests and counts).
        std::function<void(const RefreshResult&)> refreshed;
    };

    LiveRefresher(std::shared_ptr<const CityList> cities, std::shared_ptr<DataFileSink> sink, Config config);
    /// Stops and joins the thread.
    ~LiveRefresher();
    LiveRefresher(const LiveRefresher&) = delete;
    LiveRefresher& operator=(const LiveRefresher&) = delete;

    void Start();

    /// Users added or removed a place: refreshes use `cities` from now on. After an addition (`addedId`
    /// not 0) the one new place's reading is fetched at once and the files are published again with it and
    /// the last good readings of all other cities; after a removal they are published without the place.
    /// Nothing is published before the first good refresh (the place comes with it). Any thread; returns
    /// when done (it waits for a refresh that is running).
    void ChangeCities(std::shared_ptr<const CityList> cities, int addedId);
    /// Ends a wait at once and a running request soon (curl looks at the flag about once a second, or more
    /// often while data flows); returns when the thread has ended.
    void Stop();

private:
    void Run();
    /// Waits for `duration`; false when Stop came first.
    bool Wait(std::chrono::milliseconds duration);
    double Random();

    std::shared_ptr<const CityList> Cities();
    /// The last good reading of every city of `cities` in its order; false when one is missing.
    bool ReadingsFor(const CityList& cities, std::vector<WeatherReading>& readings);

    std::mutex citiesMutex_;
    std::shared_ptr<const CityList> cities_;  // guarded by citiesMutex_
    // Held while files are fetched and published, so that a change of cities and a refresh take turns.
    std::mutex publishMutex_;
    std::map<int, WeatherReading> lastReadings_;  // guarded by publishMutex_: city id -> last good reading
    const std::shared_ptr<DataFileSink> sink_;
    const Config config_;
    std::mt19937_64 random_;  // the refresher's thread only
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;  // with mutex_ and stopping_
    std::thread thread_;
};

}  // namespace dataserver
