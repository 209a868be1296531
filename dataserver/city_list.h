// The cities a live weather source fills the data files with: the bundled sample's cities with their
// coordinates and stable ids, then the cities an administrator adds in a file of their own (--cities), which
// get ids from a range of their own. Built once at start-up and read-only afterwards; any thread may read it.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataserver/place_store.h"
#include "dataserver/sample_data.h"

namespace dataserver {

/// Added cities get ids from kFirstAddedCityId to kLastAddedCityId; bundled ids stay below (they are a few
/// hundred and grow by hand), so the two never meet.
inline constexpr int kFirstAddedCityId = 100000;
inline constexpr int kLastAddedCityId = 999999;

/// The id an added city asks for: kFirstAddedCityId + a hash (FNV-1a) of the name as written (UTF-8) and the
/// country code, so the same city keeps its id across restarts and edits of other lines of the file.
int PreferredAddedCityId(std::string_view name, std::string_view country);

class CityList {
public:
    /// The sample's cities, then those of `addedCitiesCsv` (empty: none), named `fileName` in messages.
    /// The file: '#' comments, a header "name,country,latitude,longitude" followed by any language columns
    /// (deu, eng, fr, it, cz, es, pl, ug, nl, dn) for the names a language uses; an empty cell keeps the
    /// name. An added city whose preferred id is taken gets the next free one above it, in file order. On a
    /// fault (unknown country, coordinates out of range, a name the data files cannot carry, a city listed
    /// twice or already bundled, a bundled id in the added range) returns nothing and `error` names line and
    /// fault.
    static std::optional<CityList> Build(SampleData sample, std::string_view addedCitiesCsv,
                                         std::string_view fileName, std::string& error);

    /// This list with users' added places after its own cities, each with its own id, names and country
    /// names. A place whose id another city has already is left out; its id goes into `skipped`.
    CityList WithPlaces(const std::vector<AddedPlace>& places, std::vector<int>* skipped = nullptr) const;
    /// The id a new place named `name` in `country` gets: its preferred id (PreferredAddedCityId), else the
    /// next one above that neither this list nor `alsoTaken` uses. 0 when the range is full.
    int FreeAddedId(std::string_view name, std::string_view country, const std::vector<int>& alsoTaken) const;
    /// Whether city i is one of users' added places (which may be removed again).
    bool IsAddedPlace(std::size_t i) const { return addedCountries_.count(i) != 0; }

    /// All cities: the bundled ones in table order, then the added ones in file order.
    std::span<const City> Cities() const { return cities_; }
    std::size_t AddedCount() const { return cities_.size() - sample_.Cities().size(); }

    /// City i's name in a language column, and its country's.
    const std::string& CityName(std::size_t i, std::string_view language) const;
    const std::string& CountryName(std::size_t i, std::string_view language) const;

    const SampleData& Sample() const { return sample_; }

private:
    explicit CityList(SampleData sample) : sample_(std::move(sample)) {}

    SampleData sample_;
    std::vector<City> cities_;
    // Names of added cities that a language spells its own way: index into cities_ -> column -> name.
    std::map<std::size_t, std::map<std::string, std::string, std::less<>>> addedNames_;
    // Country names of users' added places, whose country the sample may not know: index -> column -> name.
    std::map<std::size_t, std::map<std::string, std::string, std::less<>>> addedCountries_;
};

}  // namespace dataserver
