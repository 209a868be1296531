#include "dataserver/place_store.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "dataserver/city_list.h"
#include "dataserver/live_state.h"

namespace dataserver {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string& Pick(const std::map<std::string, std::string, std::less<>>& texts,
                        std::string_view column) {
    static const std::string kNone;
    if (const auto it = texts.find(column); it != texts.end()) return it->second;
    if (const auto it = texts.find("eng"); it != texts.end()) return it->second;
    return texts.empty() ? kNone : texts.begin()->second;
}

json Texts(const std::map<std::string, std::string, std::less<>>& texts) {
    json object = json::object();
    for (const auto& [column, text] : texts) object[column] = text;
    return object;
}

bool ReadTexts(const json& object, std::map<std::string, std::string, std::less<>>& texts) {
    if (!object.is_object()) return false;
    for (const auto& [column, text] : object.items()) {
        if (!text.is_string()) return false;
        texts.emplace(column, text.get<std::string>());
    }
    return !texts.empty();
}

}  // namespace

const std::string& AddedPlace::Name(std::string_view column) const {
    return Pick(names, column);
}
const std::string& AddedPlace::Country(std::string_view column) const {
    return Pick(countries, column);
}

void PlaceStore::Load(std::string& warning) {
    places_.clear();
    if (folder_.empty()) return;
    const fs::path path = fs::path(folder_) / kPlacesFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    auto places = FromJson(text.str(), warning);
    if (!places) {
        fs::path aside = path;
        aside += ".damaged";
        std::error_code ec;
        if (!fs::exists(aside, ec)) fs::rename(path, aside, ec);
        warning = "the added places in " + path.string() + " cannot be read (" + warning + "); " +
                  (ec ? "it was left in place" : "it was moved to " + aside.string()) +
                  " and the list starts empty";
        return;
    }
    places_ = std::move(*places);
}

const AddedPlace* PlaceStore::Find(int id) const {
    for (const AddedPlace& place : places_) {
        if (place.id == id) return &place;
    }
    return nullptr;
}

const AddedPlace* PlaceStore::FindByGeocoderId(long long geocoderId) const {
    if (geocoderId <= 0) return nullptr;
    for (const AddedPlace& place : places_) {
        if (place.geocoderId == geocoderId) return &place;
    }
    return nullptr;
}

bool PlaceStore::Add(AddedPlace place, std::string& error) {
    if (places_.size() >= kMostPlaces) {
        error = "the list of added places is full (" + std::to_string(kMostPlaces) + ")";
        return false;
    }
    std::vector<AddedPlace> next = places_;
    next.push_back(std::move(place));
    if (!Save(next, error)) return false;
    places_ = std::move(next);
    return true;
}

bool PlaceStore::Remove(int id, std::string& error) {
    std::vector<AddedPlace> next;
    for (const AddedPlace& place : places_) {
        if (place.id != id) next.push_back(place);
    }
    if (next.size() == places_.size()) {
        error = "no added place has the id " + std::to_string(id);
        return false;
    }
    if (!Save(next, error)) return false;
    places_ = std::move(next);
    return true;
}

bool PlaceStore::Save(const std::vector<AddedPlace>& places, std::string& error) const {
    if (folder_.empty()) return true;
    return WriteFilesAtomically(folder_, {{std::string(kPlacesFileName), ToJson(places)}}, error);
}

std::string PlaceStore::ToJson(const std::vector<AddedPlace>& places) {
    json list = json::array();
    for (const AddedPlace& place : places) {
        json entry = {{"id", place.id},
                      {"country_code", place.countryCode},
                      {"latitude", place.latitude},
                      {"longitude", place.longitude},
                      {"names", Texts(place.names)},
                      {"countries", Texts(place.countries)}};
        if (place.geocoderId > 0) entry["geocoder_id"] = place.geocoderId;
        if (!place.timezone.empty()) entry["timezone"] = place.timezone;
        list.push_back(std::move(entry));
    }
    return json{{"version", 1}, {"places", list}}.dump(2) + "\n";
}

std::optional<std::vector<AddedPlace>> PlaceStore::FromJson(std::string_view text, std::string& warning) {
    json document;
    try {
        document = json::parse(text);
    } catch (const std::exception&) {
        warning = "no JSON";
        return std::nullopt;
    }
    if (!document.is_object() || !document.contains("places") || !document["places"].is_array()) {
        warning = "no list of places";
        return std::nullopt;
    }
    std::vector<AddedPlace> places;
    std::size_t skipped = 0;
    for (const json& entry : document["places"]) {
        AddedPlace place;
        try {
            place.id = entry.at("id").get<int>();
            place.countryCode = entry.at("country_code").get<std::string>();
            place.latitude = entry.at("latitude").get<double>();
            place.longitude = entry.at("longitude").get<double>();
            if (entry.contains("geocoder_id")) place.geocoderId = entry["geocoder_id"].get<long long>();
            if (entry.contains("timezone")) place.timezone = entry["timezone"].get<std::string>();
            const bool ok = ReadTexts(entry.at("names"), place.names) &&
                            ReadTexts(entry.at("countries"), place.countries);
            const bool duplicate = std::any_of(places.begin(), places.end(),
                                               [&](const AddedPlace& p) { return p.id == place.id; });
            if (!ok || duplicate || place.id < kFirstAddedCityId || place.id > kLastAddedCityId ||
                place.countryCode.size() != 2 || !std::isfinite(place.latitude) ||
                std::fabs(place.latitude) > 90 || !std::isfinite(place.longitude) ||
                std::fabs(place.longitude) > 180) {
                ++skipped;
                continue;
            }
        } catch (const std::exception&) {
            ++skipped;
            continue;
        }
        if (places.size() == kMostPlaces) {
            ++skipped;
            continue;
        }
        places.push_back(std::move(place));
    }
    if (skipped > 0) warning = std::to_string(skipped) + " broken or surplus entries were left out";
    return places;
}

}  // namespace dataserver
