// The places users added by name (or by coordinates) to the data server's city list, kept in the state
// folder as added_places.json so they survive a restart. Each has an id from the added-city range that never
// changes, its coordinates and, per language column, its name and its country's name as UTF-8. At most
// kMostPlaces. Not thread-safe: its owner (the place service) holds the lock.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dataserver {

struct AddedPlace {
    int id = 0;                // the city id in the data files (added-city range)
    long long geocoderId = 0;  // the geocoder's id; 0 for a place added by its coordinates
    std::string countryCode;   // ISO 3166-1 alpha-2
    double latitude = 0;
    double longitude = 0;
    std::string timezone;
    std::map<std::string, std::string, std::less<>> names;      // language column -> name (UTF-8)
    std::map<std::string, std::string, std::less<>> countries;  // language column -> country's name

    /// The name in `column`, else the English one, else any.
    const std::string& Name(std::string_view column) const;
    const std::string& Country(std::string_view column) const;
};

/// The file in the state folder.
inline constexpr std::string_view kPlacesFileName = "added_places.json";

class PlaceStore {
public:
    /// How many places users may add in all.
    static constexpr std::size_t kMostPlaces = 200;

    /// A store that keeps its places in `folder` (empty: in memory only).
    explicit PlaceStore(std::string folder) : folder_(std::move(folder)) {}

    /// Reads the file. A missing file is an empty list. A file that cannot be read as a list of places is
    /// moved aside (added_places.json.damaged, never overwritten) and the list starts empty; `warning` then
    /// says so. Places beyond kMostPlaces, or with a broken entry, are left out with a warning.
    void Load(std::string& warning);

    const std::vector<AddedPlace>& Places() const { return places_; }
    const AddedPlace* Find(int id) const;
    const AddedPlace* FindByGeocoderId(long long geocoderId) const;

    /// Adds `place` (its id already chosen) and writes the file; false with `error` when the list is full
    /// or the file cannot be written (the list is then as before).
    bool Add(AddedPlace place, std::string& error);
    /// Removes the place with `id` and writes the file; false with `error` when there is none or the file
    /// cannot be written.
    bool Remove(int id, std::string& error);

    /// The file's JSON for `places`, and the reading of it (nothing for a broken one).
    static std::string ToJson(const std::vector<AddedPlace>& places);
    static std::optional<std::vector<AddedPlace>> FromJson(std::string_view text, std::string& warning);

private:
    bool Save(const std::vector<AddedPlace>& places, std::string& error) const;

    const std::string folder_;
    std::vector<AddedPlace> places_;
};

}  // namespace dataserver
