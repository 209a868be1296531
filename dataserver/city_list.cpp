#include "dataserver/city_list.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "dataserver/csv_table.h"
#include "dataserver/record_writer.h"

namespace dataserver {
namespace {

constexpr std::size_t kLeadingColumns = 4;  // name, country, latitude, longitude

bool IsLanguageColumn(std::string_view column) {
    return std::find(std::begin(kLanguageColumns), std::end(kLanguageColumns), column) !=
           std::end(kLanguageColumns);
}

// The size is tested first, because std::equal would otherwise read past a short header. Build
// relies on this check when it takes f[0] to f[3], as every row has the header's width.
bool CheckHeader(const CsvTable& table, std::string& error) {
    const std::vector<std::string> leading = {"name", "country", "latitude", "longitude"};
    bool ok = table.header.size() >= leading.size() &&
              std::equal(leading.begin(), leading.end(), table.header.begin());
    std::set<std::string> seen;
    for (std::size_t k = kLeadingColumns; ok && k < table.header.size(); ++k) {
        ok = IsLanguageColumn(table.header[k]) && seen.insert(table.header[k]).second;
    }
    if (!ok) {
        error = table.name +
                ": the header must be \"name,country,latitude,longitude\", then language columns "
                "(deu, eng, fr, it, cz, es, pl, ug, nl, dn), each at most once";
    }
    return ok;
}

}  // namespace

int PreferredAddedCityId(std::string_view name, std::string_view country) {
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::string_view text) {
        for (const char c : text) {
            // Without the cast, a byte above 127 would be sign-extended where char is signed, and
            // the same name would get different ids on different platforms.
            hash ^= static_cast<unsigned char>(c);
            hash *= 16777619u;
        }
    };
    mix(name);
    mix(std::string_view("\0", 1));  // so that "AB" + "C" and "A" + "BC" differ
    mix(country);
    // 900000 ids: a hash of 4000000 leaves the remainder 400000 and gives the id 500000. Changing
    // the range or the mixing would move the ids of existing cities.
    constexpr std::uint32_t kRange = kLastAddedCityId - kFirstAddedCityId + 1;
    return kFirstAddedCityId + static_cast<int>(hash % kRange);
}

std::optional<CityList> CityList::Build(SampleData sample, std::string_view addedCitiesCsv,
                                        std::string_view fileName, std::string& error) {
    CityList list(std::move(sample));
    // A second copy that can grow, while sample_ keeps its own cities; their count stays the
    // border between bundled and added indices.
    list.cities_ = list.sample_.Cities();
    std::set<int> ids;
    std::set<std::pair<std::string, std::string>> known;  // name, country
    for (const City& city : list.cities_) {
        if (city.id >= kFirstAddedCityId) {
            error = "the bundled city " + city.name + " has the id " + std::to_string(city.id) +
                    ", which is in the range of added cities (" + std::to_string(kFirstAddedCityId) +
                    " and above)";
            return {};
        }
        ids.insert(city.id);
        known.emplace(city.name, city.country);
    }
    if (addedCitiesCsv.empty()) return list;

    CsvTable table;
    // No expected header is passed, since the language columns vary from file to file; CheckHeader
    // judges it instead.
    if (!ReadCsvTable(fileName, addedCitiesCsv, {}, table, error) || !CheckHeader(table, error)) return {};
    for (const CsvTable::Row& row : table.rows) {
        const auto& f = row.fields;
        City city;
        city.name = f[0];
        std::string bytes;
        std::string why;
        // Only a trial: the encoded bytes are dropped and the city keeps its name as written. It
        // makes a name that cannot be encoded fail here, with its line.
        if (!EncodeFieldValue(city.name, bytes, why)) {
            error = CsvWhere(table, row) + "name: " + why;
            return {};
        }
        city.country = f[1];
        if (list.sample_.CountryName(city.country, "deu").empty()) {
            error = CsvWhere(table, row) + "\"" + city.country +
                    "\" is not a country code the data files know (ISO 3166-1, upper case, one of "
                    "countries.csv)";
            return {};
        }
        if (!ParseCsvNumber(f[2], city.latitude) || city.latitude < -90 || city.latitude > 90 ||
            !ParseCsvNumber(f[3], city.longitude) || city.longitude < -180 || city.longitude > 180) {
            error = CsvWhere(table, row) +
                    "latitude must be -90 ... 90 and longitude -180 ... 180 (decimal degrees, north and east "
                    "positive)";
            return {};
        }
        // The set already holds the bundled cities, so one test finds both kinds of duplicate. The
        // same name in another country passes.
        if (!known.emplace(city.name, city.country).second) {
            error = CsvWhere(table, row) + city.name + ", " + city.country + " is listed already";
            return {};
        }
        std::map<std::string, std::string, std::less<>> names;
        for (std::size_t k = kLeadingColumns; k < f.size(); ++k) {
            if (f[k].empty()) continue;
            std::string localised;
            if (!EncodeFieldValue(f[k], localised, why)) {
                error = CsvWhere(table, row) + table.header[k] + ": " + why;
                return {};
            }
            names.emplace(table.header[k], f[k]);
        }
        // If 250000 is taken the city gets 250001, and after 999999 the search goes on at 100000.
        // Earlier rows choose first, so moving or removing one can change the id of a city that
        // collided with it. The loop needs at least one free id in the range.
        int id = PreferredAddedCityId(city.name, city.country);
        while (ids.count(id)) id = id == kLastAddedCityId ? kFirstAddedCityId : id + 1;
        ids.insert(id);
        city.id = id;
        // The sample's weather fields mean nothing for an added city; the live source fills them.
        city.weatherType = 0;
        city.celsius = 0;
        // Must come before push_back: until then cities_.size() is the index the new city is about
        // to get.
        if (!names.empty()) list.addedNames_.emplace(list.cities_.size(), std::move(names));
        list.cities_.push_back(std::move(city));
    }
    return list;
}

// The index is not checked, so it must be below Cities().size(). An added city without a name for
// the language falls back to its plain name.
const std::string& CityList::CityName(std::size_t i, std::string_view language) const {
    const City& city = cities_[i];
    if (i < sample_.Cities().size()) return sample_.CityName(city, language);
    const auto names = addedNames_.find(i);
    if (names != addedNames_.end()) {
        const auto name = names->second.find(language);
        if (name != names->second.end()) return name->second;
    }
    return city.name;
}

const std::string& CityList::CountryName(std::size_t i, std::string_view language) const {
    const auto countries = addedCountries_.find(i);
    if (countries != addedCountries_.end()) {
        const auto name = countries->second.find(language);
        if (name != countries->second.end()) return name->second;
        const std::string& known = sample_.CountryName(cities_[i].country, language);
        if (!known.empty()) return known;
        return countries->second.begin()->second;
    }
    return sample_.CountryName(cities_[i].country, language);
}

CityList CityList::WithPlaces(const std::vector<AddedPlace>& places, std::vector<int>* skipped) const {
    CityList list = *this;
    std::set<int> ids;
    for (const City& city : list.cities_) ids.insert(city.id);
    for (const AddedPlace& place : places) {
        if (!ids.insert(place.id).second) {
            if (skipped) skipped->push_back(place.id);
            continue;
        }
        City city;
        city.id = place.id;
        city.name = place.Name("eng");
        city.country = place.countryCode;
        city.latitude = place.latitude;
        city.longitude = place.longitude;
        list.addedNames_.emplace(list.cities_.size(), place.names);
        list.addedCountries_.emplace(list.cities_.size(), place.countries);
        list.cities_.push_back(std::move(city));
    }
    return list;
}

int CityList::FreeAddedId(std::string_view name, std::string_view country,
                          const std::vector<int>& alsoTaken) const {
    std::set<int> taken(alsoTaken.begin(), alsoTaken.end());
    for (const City& city : cities_) taken.insert(city.id);
    int id = PreferredAddedCityId(name, country);
    for (int tries = 0; tries <= kLastAddedCityId - kFirstAddedCityId; ++tries) {
        if (!taken.count(id)) return id;
        id = id == kLastAddedCityId ? kFirstAddedCityId : id + 1;
    }
    return 0;
}

}  // namespace dataserver
