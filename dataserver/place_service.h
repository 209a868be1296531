// Finding a place by name and adding it to the data server's city list, for users whose town is not one of
// the bundled cities. A search asks the geocoder (answers are cached, and the asking is limited per client
// and in all); adding looks the place up in each of the ten languages, gives it an id of the added-city range
// that stays the same after a restart, and keeps it in the state folder (PlaceStore). The current city list
// (bundled, --cities, added places) is handed to whoever listens for changes (the live refresher, the data
// files). Every function is thread-safe: the HTTP server calls them from its threads.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "dataserver/city_list.h"
#include "dataserver/geocoder.h"
#include "dataserver/place_store.h"
#include "dataserver/source_http.h"

namespace dataserver {

/// Counts events per key in a sliding window and says whether one more is allowed. Thread-safe.
class RateLimit {
public:
    RateLimit(int most, std::chrono::milliseconds window) : most_(most), window_(window) {}
    /// Counts the event and answers true when it is within the limit; false (not counted) otherwise.
    bool Allow(const std::string& key, std::chrono::steady_clock::time_point now);

private:
    const int most_;
    const std::chrono::milliseconds window_;
    std::mutex mutex_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> events_;  // guarded by mutex_
};

class PlaceService {
public:
    struct Config {
        std::string geocoderUrl{kGeocoderPublicUrl};  // no trailing '/'
        std::string userAgent;
        std::chrono::milliseconds timeout{10000};  // one request to the geocoder
        int searchesPerClient = 30;                // a minute, per client address
        int geocoderCallsInAll = 1000;             // an hour, all clients together (cached answers are free)
        std::size_t cachedAnswers = 1000;          // searches kept, each for cacheLife
        std::chrono::hours cacheLife{24};
        /// One line per failure or change, for the log.
        std::function<void(std::string_view)> log;
        /// The HTTP GET (tests put a fake in its place).
        std::function<SourceResponse(const SourceRequest&)> fetch = HttpGet;
    };

    /// The answer to a client: an HTTP status and a JSON body ({"error": "..."} for a refusal).
    struct Reply {
        int status = 200;
        std::string body;
    };

    /// `base`: the bundled cities and those of --cities. `stateFolder`: where added places are kept
    /// (empty: in memory only). Reads the places kept there.
    PlaceService(std::shared_ptr<const CityList> base, std::string stateFolder, Config config);

    /// GET search?name=...&language=... : up to ten places, best match first. `language` is a data-file
    /// column (deu, eng, ...) or a two-letter code; anything else is English.
    Reply Search(std::string_view name, std::string_view language, const std::string& client);
    /// POST places with id=<geocoder id>: adds that place (or answers the one added before, 200).
    /// With name, country (code), latitude and longitude instead: adds a place by its coordinates.
    /// 201 and {"id": <city id>, ...} for a new place.
    Reply Add(const std::map<std::string, std::string>& form, const std::string& client);
    /// DELETE places/<city id>: removes an added place; bundled cities cannot be removed (403).
    Reply Remove(std::string_view cityId);
    /// GET places: the added places.
    Reply List() const;

    /// Ends every request to the geocoder soon and fails those that come later (the server is stopping).
    void Stop() { stopping_ = true; }

    /// The city list as it is now.
    std::shared_ptr<const CityList> Cities() const;
    /// Called (from the thread that changed the list, without the service's lock held) with the new list
    /// and the id of the place just added (0 after a removal).
    void OnChanged(std::function<void(std::shared_ptr<const CityList>, int addedId)> listener);

private:
    SourceResponse Fetch(const std::string& url);
    void Log(std::string_view line) const;

    const std::shared_ptr<const CityList> base_;
    const Config config_;
    RateLimit perClient_;
    RateLimit inAll_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    PlaceStore store_;                         // guarded by mutex_
    std::shared_ptr<const CityList> current_;  // guarded by mutex_
    struct Cached {
        std::chrono::steady_clock::time_point at;
        std::string body;
    };
    std::map<std::string, Cached> cache_;  // guarded by mutex_: "language\nname" -> answer
    std::function<void(std::shared_ptr<const CityList>, int)> listener_;  // guarded by mutex_
};

/// The nearest form of `utf8` the data files can carry (transliterated where the code page lacks a
/// letter); `fallback` (the English name) when it has letters of another script; empty when neither can.
std::string ReadablePlaceName(const std::string& utf8, const std::string& fallback);

}  // namespace dataserver
