// The sample data set in memory: the cities with their stable location ids, coordinates, weather type and
// temperature, and per language the country names, city names, condition texts and the sample's own date.
// Parsed once at start-up from the tables (sample_tables.h) and read-only afterwards; any thread may read a
// parsed set.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataserver/sample_tables.h"

namespace dataserver {

/// The language columns of the tables, in file-name spelling ("deu" for plimbo_deu.txt).
inline constexpr std::string_view kLanguageColumns[] = {"deu", "eng", "fr", "it", "cz",
                                                        "es",  "pl",  "ug", "nl", "dn"};

struct City {
    int id = 0;            // ortID; never changes
    std::string name;      // usual name, UTF-8
    std::string country;   // ISO 3166-1 alpha-2
    double latitude = 0;   // degrees north
    double longitude = 0;  // degrees east
    int weatherType = 0;   // artID, 1 ... 12
    int celsius = 0;       // degrees Celsius
};

class SampleData {
public:
    /// Reads and checks the tables. On failure returns nothing and `error` names the table, line and fault.
    static std::optional<SampleData> Parse(const SampleTables& tables, std::string& error);

    /// The cities in table order.
    const std::vector<City>& Cities() const { return cities_; }

    /// The city's name in the language column (the usual name unless city_names.csv has another).
    const std::string& CityName(const City& city, std::string_view language) const;
    /// The country's name in the language column; empty for an unknown code.
    const std::string& CountryName(std::string_view code, std::string_view language) const;
    /// The condition text of a weather type (1 ... 12); empty for another type.
    const std::string& Condition(int weatherType, std::string_view language) const;
    /// The "vd" text: the sample's date in the language's form.
    const std::string& DateText(std::string_view language) const;

private:
    using PerLanguage = std::map<std::string, std::string, std::less<>>;
    static const std::string& Lookup(const std::map<std::string, PerLanguage, std::less<>>& table,
                                     std::string_view key, std::string_view language);

    std::vector<City> cities_;
    std::map<std::string, PerLanguage, std::less<>> countries_;   // code -> language -> name
    std::map<std::string, PerLanguage, std::less<>> conditions_;  // type as text -> language -> text
    std::map<std::string, PerLanguage, std::less<>> cityNames_;   // id as text -> language -> name
    std::map<std::string, PerLanguage, std::less<>> texts_;       // key -> language -> text
};

}  // namespace dataserver
