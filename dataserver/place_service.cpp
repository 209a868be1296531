#include "dataserver/place_service.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "dataserver/record_writer.h"

namespace dataserver {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

PlaceService::Reply Error(int status, const std::string& why) {
    return {status, json{{"error", why}}.dump(-1, ' ', false, json::error_handler_t::replace)};
}

std::string_view ColumnFor(std::string_view language) {
    for (const std::string_view column : kLanguageColumns) {
        if (column == language || GeocoderLanguage(column) == language) return column;
    }
    return "eng";
}

// The whole text as a number (integer or decimal), nothing else around it.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return false;
    }
    return error == std::errc() && end == text.data() + text.size();
}

const std::string* Field(const std::map<std::string, std::string>& form, const char* name) {
    const auto it = form.find(name);
    return it == form.end() ? nullptr : &it->second;
}

json PlaceObject(const CityList& cities, int id) {
    for (std::size_t i = 0; i < cities.Cities().size(); ++i) {
        const City& city = cities.Cities()[i];
        if (city.id != id) continue;
        return {{"id", city.id},
                {"name", cities.CityName(i, "eng")},
                {"country", cities.CountryName(i, "eng")},
                {"country_code", city.country},
                {"latitude", city.latitude},
                {"longitude", city.longitude},
                {"added", cities.IsAddedPlace(i)}};
    }
    return json::object();
}

}  // namespace

bool RateLimit::Allow(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Forget the keys whose events have all left the window, so that many clients cannot grow the map.
    if (events_.size() > 4096) {
        for (auto it = events_.begin(); it != events_.end();) {
            it = it->second.empty() || now - it->second.back() >= window_ ? events_.erase(it) : std::next(it);
        }
    }
    auto& times = events_[key];
    while (!times.empty() && now - times.front() >= window_) times.pop_front();
    if (static_cast<int>(times.size()) >= most_) return false;
    times.push_back(now);
    return true;
}

std::string ReadablePlaceName(const std::string& utf8, const std::string& fallback) {
    std::string bytes;
    std::string why;
    if (!utf8.empty() && EncodeFieldValue(utf8, bytes, why)) return utf8;
    bytes.clear();
    if (!fallback.empty() && EncodeFieldValue(fallback, bytes, why)) return fallback;
    return {};
}

PlaceService::PlaceService(std::shared_ptr<const CityList> base, std::string stateFolder, Config config)
    : base_(std::move(base)),
      config_(std::move(config)),
      perClient_(config_.searchesPerClient, std::chrono::minutes(1)),
      inAll_(config_.geocoderCallsInAll, std::chrono::hours(1)),
      store_(std::move(stateFolder)) {
    std::string warning;
    store_.Load(warning);
    if (!warning.empty()) Log(warning);
    std::vector<int> skipped;
    current_ = std::make_shared<const CityList>(base_->WithPlaces(store_.Places(), &skipped));
    for (const int id : skipped) {
        Log("the added place " + std::to_string(id) + " has the id of another city and is left out");
    }
}

void PlaceService::Log(std::string_view line) const {
    if (config_.log) config_.log(line);
}

SourceResponse PlaceService::Fetch(const std::string& url) {
    SourceRequest request;
    request.url = url;
    request.userAgent = config_.userAgent;
    request.timeout = config_.timeout;
    request.maxBodyBytes = 1024 * 1024;
    request.cancel = &stopping_;
    return config_.fetch(request);
}

PlaceService::Reply PlaceService::Search(std::string_view name, std::string_view language,
                                         const std::string& client) {
    const std::optional<std::string> clean = CleanSearchName(name);
    if (!clean) {
        return Error(400, "name must be 1 to " + std::to_string(kLongestSearchName) +
                              " bytes of UTF-8 text without control characters");
    }
    const std::string_view column = ColumnFor(language);
    const std::string key = std::string(column) + "\n" + *clean;
    const auto now = Clock::now();
    {
        std::lock_guard lock(mutex_);
        const auto cached = cache_.find(key);
        if (cached != cache_.end() && now - cached->second.at < config_.cacheLife)
            return {200, cached->second.body};
    }
    if (!perClient_.Allow(client, now)) return Error(429, "too many searches; try again in a minute");
    if (!inAll_.Allow("", now)) return Error(503, "the server has asked the geocoder often enough this hour");

    const SourceResponse response =
        Fetch(GeocoderSearchUrl(config_.geocoderUrl, *clean, GeocoderLanguage(column)));
    if (response.outcome != SourceResponse::Outcome::kAnswered || response.status != 200) {
        Log("place search at " + config_.geocoderUrl + " failed: " +
            (response.outcome == SourceResponse::Outcome::kAnswered
                 ? "HTTP " + std::to_string(response.status)
                 : response.error));
        return Error(502, "the geocoder cannot be reached");
    }
    const GeocoderAnswer answer = ReadGeocoderSearch(response.body);
    if (!answer.ok) {
        Log("place search at " + config_.geocoderUrl + " failed: " + answer.error);
        return Error(502, "the geocoder's answer cannot be read");
    }
    std::string body = PlacesJson(answer.places);
    std::lock_guard lock(mutex_);
    if (cache_.size() >= config_.cachedAnswers) {
        auto oldest = cache_.begin();
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (it->second.at < oldest->second.at) oldest = it;
        }
        cache_.erase(oldest);
    }
    cache_[key] = {now, body};
    return {200, std::move(body)};
}

PlaceService::Reply PlaceService::Add(const std::map<std::string, std::string>& form,
                                      const std::string& client) {
    AddedPlace place;
    if (const std::string* id = Field(form, "id")) {
        long long geocoderId = 0;
        if (!ParseNumber(*id, geocoderId) || geocoderId <= 0) return Error(400, "id must be a geocoder id");
        {
            std::lock_guard lock(mutex_);
            if (const AddedPlace* known = store_.FindByGeocoderId(geocoderId)) {
                return {200, PlaceObject(*current_, known->id).dump()};
            }
        }
        const auto now = Clock::now();
        if (!perClient_.Allow(client, now)) return Error(429, "too many requests; try again in a minute");
        if (!inAll_.Allow("", now))
            return Error(503, "the server has asked the geocoder often enough this hour");
        // English first: its name is the fallback for the languages whose name the data files cannot carry.
        std::map<std::string, Place, std::less<>> perLanguage;
        const SourceResponse response = Fetch(GeocoderPlaceUrl(config_.geocoderUrl, geocoderId, "en"));
        if (response.outcome != SourceResponse::Outcome::kAnswered) {
            Log("place look-up at " + config_.geocoderUrl + " failed: " + response.error);
            return Error(502, "the geocoder cannot be reached");
        }
        if (response.status == 404 || response.status == 400)
            return Error(404, "the geocoder knows no such place");
        GeocoderAnswer found = response.status == 200 ? ReadGeocoderPlace(response.body) : GeocoderAnswer{};
        if (!found.ok) {
            Log("place look-up at " + config_.geocoderUrl + " failed: " +
                (response.status == 200 ? found.error : "HTTP " + std::to_string(response.status)));
            return Error(502, "the geocoder's answer cannot be read");
        }
        perLanguage.emplace("eng", std::move(found.places.front()));
        const Place& english = perLanguage.at("eng");
        for (const std::string_view column : kLanguageColumns) {
            if (column == "eng") continue;
            const SourceResponse response =
                Fetch(GeocoderPlaceUrl(config_.geocoderUrl, geocoderId, GeocoderLanguage(column)));
            GeocoderAnswer answer;
            if (response.outcome == SourceResponse::Outcome::kAnswered && response.status == 200) {
                answer = ReadGeocoderPlace(response.body);
            }
            // A language the geocoder cannot give keeps the English names.
            if (answer.ok && answer.places.front().geocoderId == geocoderId) {
                perLanguage.emplace(column, std::move(answer.places.front()));
            }
        }
        place.geocoderId = geocoderId;
        place.countryCode = english.countryCode;
        place.latitude = english.latitude;
        place.longitude = english.longitude;
        place.timezone = english.timezone;
        const std::string englishName = ReadablePlaceName(english.name, {});
        if (englishName.empty()) return Error(422, "the place's name cannot be written in the data files");
        for (const std::string_view column : kLanguageColumns) {
            const auto it = perLanguage.find(column);
            const Place& local = it != perLanguage.end() ? it->second : english;
            place.names.emplace(column, ReadablePlaceName(local.name, englishName));
            std::string country = base_->Sample().CountryName(place.countryCode, column);
            if (country.empty())
                country =
                    ReadablePlaceName(local.country, ReadablePlaceName(english.country, place.countryCode));
            place.countries.emplace(column, country.empty() ? place.countryCode : country);
        }
    } else {
        const std::string* name = Field(form, "name");
        const std::string* country = Field(form, "country");
        const std::string* latitude = Field(form, "latitude");
        const std::string* longitude = Field(form, "longitude");
        if (!name || !country || !latitude || !longitude) {
            return Error(400, "give id (a geocoder id), or name, country, latitude and longitude");
        }
        const std::optional<std::string> clean = CleanSearchName(*name);
        const std::string readable = clean ? ReadablePlaceName(*clean, {}) : std::string();
        if (readable.empty()) return Error(400, "name must be a short text the data files can carry");
        if (base_->Sample().CountryName(*country, "eng").empty()) {
            return Error(400, "country must be a country code the data files know (ISO 3166-1, upper case)");
        }
        if (!ParseNumber(*latitude, place.latitude) || std::fabs(place.latitude) > 90 ||
            !ParseNumber(*longitude, place.longitude) || std::fabs(place.longitude) > 180) {
            return Error(400, "latitude must be -90 ... 90 and longitude -180 ... 180");
        }
        place.countryCode = *country;
        for (const std::string_view column : kLanguageColumns) {
            place.names.emplace(column, readable);
            place.countries.emplace(column, base_->Sample().CountryName(*country, column));
        }
    }

    std::shared_ptr<const CityList> list;
    std::function<void(std::shared_ptr<const CityList>, int)> listener;
    {
        std::lock_guard lock(mutex_);
        // The same place a second time (another client, or by coordinates) is the one already listed.
        for (const City& city : current_->Cities()) {
            if (city.country == place.countryCode && std::fabs(city.latitude - place.latitude) < 0.01 &&
                std::fabs(city.longitude - place.longitude) < 0.01) {
                return {200, PlaceObject(*current_, city.id).dump()};
            }
        }
        place.id = current_->FreeAddedId(place.Name("eng"), place.countryCode, {});
        if (place.id == 0) return Error(409, "no city id is free");
        std::string error;
        if (!store_.Add(place, error)) {
            Log("adding " + place.Name("eng") + " failed: " + error);
            return Error(store_.Places().size() >= PlaceStore::kMostPlaces ? 409 : 507, error);
        }
        current_ = std::make_shared<const CityList>(base_->WithPlaces(store_.Places()));
        list = current_;
        listener = listener_;
    }
    Log("added " + place.Name("eng") + ", " + place.countryCode + " as city " + std::to_string(place.id));
    if (listener) listener(list, place.id);
    return {201, PlaceObject(*list, place.id).dump()};
}

PlaceService::Reply PlaceService::Remove(std::string_view cityId) {
    int id = 0;
    if (!ParseNumber(cityId, id) || id <= 0) return Error(400, "the place is named by its city id");
    for (const City& city : base_->Cities()) {
        if (city.id == id) return Error(403, "a bundled city cannot be removed");
    }
    std::shared_ptr<const CityList> list;
    std::function<void(std::shared_ptr<const CityList>, int)> listener;
    {
        std::lock_guard lock(mutex_);
        if (!store_.Find(id)) return Error(404, "no added place has this id");
        std::string error;
        if (!store_.Remove(id, error)) {
            Log("removing city " + std::to_string(id) + " failed: " + error);
            return Error(507, error);
        }
        current_ = std::make_shared<const CityList>(base_->WithPlaces(store_.Places()));
        list = current_;
        listener = listener_;
    }
    Log("removed the added city " + std::to_string(id));
    if (listener) listener(list, 0);
    return {200, json{{"removed", id}}.dump()};
}

PlaceService::Reply PlaceService::List() const {
    std::lock_guard lock(mutex_);
    json places = json::array();
    for (const AddedPlace& place : store_.Places()) places.push_back(PlaceObject(*current_, place.id));
    return {200, json{{"places", places}}.dump(-1, ' ', false, json::error_handler_t::replace)};
}

std::shared_ptr<const CityList> PlaceService::Cities() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void PlaceService::OnChanged(std::function<void(std::shared_ptr<const CityList>, int)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

}  // namespace dataserver
