/*
 * Turns the CSV tables of the sample into a checked SampleData and answers text lookups from it.
 * Parse reads countries, conditions and texts first, then the cities, which refer to countries,
 * and last the city names, which refer to cities; the first fault ends it with an error and no
 * data. Texts are tried against the record encoding while parsing but stored as UTF-8, so a caller
 * still encodes them when writing a record. The lookups share one helper that answers with an
 * empty string when a key or language is absent.
 */
#include "dataserver/sample_data.h"

#include <set>

#include "dataserver/csv_table.h"
#include "dataserver/record_writer.h"

namespace dataserver {
namespace {

using Table = CsvTable;

// Gives the header a table is expected to have: the leading columns, then one per language in the
// order of kLanguageColumns. The number of leading columns is therefore the `firstColumn` to pass
// to ReadLanguages: 1 after {"code"}, 2 after {"id", "name"}.
std::vector<std::string> HeaderWithLanguages(std::initializer_list<std::string> leading) {
    std::vector<std::string> header(leading);
    for (std::string_view language : kLanguageColumns) header.emplace_back(language);
    return header;
}

// Reads the language columns of a row (they follow `firstColumn`), checking that each can be written into a
// record. Empty cells are allowed only where `allowEmpty` (city_names.csv: keep the usual name).
bool ReadLanguages(const Table& table, const Table::Row& row, std::size_t firstColumn, bool allowEmpty,
                   std::map<std::string, std::string, std::less<>>& out, std::string& error) {
    // Cells are taken by position, so the row needs a field for every language after
    // `firstColumn`; the index is not checked here.
    for (std::size_t k = 0; k < std::size(kLanguageColumns); ++k) {
        const std::string& text = row.fields[firstColumn + k];
        // A skipped cell leaves no entry at all, which Lookup later reports as an empty string and
        // CityName answers with the usual name.
        if (text.empty() && allowEmpty) continue;
        std::string bytes;
        std::string why;
        // Only a trial: `bytes` is thrown away and the UTF-8 text is what gets stored. It moves an
        // unwritable character from record writing to start-up, where the table and row can still
        // be named.
        if (!EncodeFieldValue(text, bytes, why)) {
            error = CsvWhere(table, row) + std::string(kLanguageColumns[k]) + ": " + why;
            return false;
        }
        out.emplace(std::string(kLanguageColumns[k]), text);
    }
    return true;
}

}  // namespace

std::optional<SampleData> SampleData::Parse(const SampleTables& tables, std::string& error) {
    SampleData data;

    Table countries;
    if (!ReadCsvTable("countries.csv", tables.countries, HeaderWithLanguages({"code"}), countries, error))
        return {};
    for (const Table::Row& row : countries.rows) {
        const std::string& code = row.fields[0];
        // The length is tested first, so that code[1] is read only when it exists. Lower-case
        // codes are refused too; "de" would not match a city's "DE".
        if (code.size() != 2 || code[0] < 'A' || code[0] > 'Z' || code[1] < 'A' || code[1] > 'Z') {
            error = CsvWhere(countries, row) + "\"" + code + "\" is not a two-letter country code";
            return {};
        }
        PerLanguage names;
        if (!ReadLanguages(countries, row, 1, false, names, error)) return {};
        // emplace keeps the existing entry and reports false when the key is present, so a
        // repeated code is caught instead of replacing the first.
        if (!data.countries_.emplace(code, std::move(names)).second) {
            error = CsvWhere(countries, row) + "country " + code + " listed twice";
            return {};
        }
    }

    Table conditions;
    if (!ReadCsvTable("conditions.csv", tables.conditions, HeaderWithLanguages({"type"}), conditions, error))
        return {};
    for (const Table::Row& row : conditions.rows) {
        int type = 0;
        if (!ParseCsvNumber(row.fields[0], type) || type < 1 || type > 12) {
            error = CsvWhere(conditions, row) + "weather type \"" + row.fields[0] + "\" is not 1 ... 12";
            return {};
        }
        PerLanguage texts;
        if (!ReadLanguages(conditions, row, 1, false, texts, error)) return {};
        // The key is the parsed number written back as text, the same form Condition builds for
        // its lookup.
        if (!data.conditions_.emplace(std::to_string(type), std::move(texts)).second) {
            error = CsvWhere(conditions, row) + "weather type " + std::to_string(type) + " listed twice";
            return {};
        }
    }
    // The rows above hold only types from 1 to 12 and no repeats, so what is left to find is a
    // gap. With all twelve present, any type a city may have gets a text in each language column.
    for (int type = 1; type <= 12; ++type) {
        if (!data.conditions_.count(std::to_string(type))) {
            error = "conditions.csv: weather type " + std::to_string(type) + " has no texts";
            return {};
        }
    }

    Table texts;
    if (!ReadCsvTable("texts.csv", tables.texts, HeaderWithLanguages({"key"}), texts, error)) return {};
    for (const Table::Row& row : texts.rows) {
        PerLanguage values;
        if (!ReadLanguages(texts, row, 1, false, values, error)) return {};
        // Assignment lets a later line with the same key replace the earlier one.
        data.texts_[row.fields[0]] = std::move(values);
    }
    if (!data.texts_.count("date")) {
        error = "texts.csv: no \"date\" line";
        return {};
    }

    Table cities;
    if (!ReadCsvTable("cities.csv", tables.cities,
                      {"id", "name", "country", "latitude", "longitude", "type", "celsius"}, cities, error)) {
        return {};
    }
    std::set<int> ids;
    for (const Table::Row& row : cities.rows) {
        City city;
        const auto& f = row.fields;
        if (!ParseCsvNumber(f[0], city.id) || city.id <= 0) {
            error = CsvWhere(cities, row) + "id \"" + f[0] + "\" is not a positive number";
            return {};
        }
        if (!ids.insert(city.id).second) {
            error = CsvWhere(cities, row) + "id " + f[0] + " used twice";
            return {};
        }
        city.name = f[1];
        std::string bytes;
        std::string why;
        if (!EncodeFieldValue(city.name, bytes, why)) {
            error = CsvWhere(cities, row) + why;
            return {};
        }
        city.country = f[2];
        // Countries must be loaded by now. The check means that CountryName finds a name for the
        // country of any parsed city.
        if (!data.countries_.count(city.country)) {
            error = CsvWhere(cities, row) + "country \"" + city.country + "\" is not in countries.csv";
            return {};
        }
        // Each number is parsed before its range is tested, and the limits themselves are allowed:
        // -90 and 90, -180 and 180.
        if (!ParseCsvNumber(f[3], city.latitude) || city.latitude < -90 || city.latitude > 90 ||
            !ParseCsvNumber(f[4], city.longitude) || city.longitude < -180 || city.longitude > 180) {
            error = CsvWhere(cities, row) + "latitude or longitude out of range";
            return {};
        }
        if (!ParseCsvNumber(f[5], city.weatherType) || city.weatherType < 1 || city.weatherType > 12) {
            error = CsvWhere(cities, row) + "weather type \"" + f[5] + "\" is not 1 ... 12";
            return {};
        }
        if (!ParseCsvNumber(f[6], city.celsius) || city.celsius < -90 || city.celsius > 60) {
            error = CsvWhere(cities, row) + "temperature \"" + f[6] + "\" is not a whole number of degrees";
            return {};
        }
        data.cities_.push_back(std::move(city));
    }

    Table cityNames;
    if (!ReadCsvTable("city_names.csv", tables.cityNames, HeaderWithLanguages({"id", "name"}), cityNames,
                      error)) {
        return {};
    }
    for (const Table::Row& row : cityNames.rows) {
        int id = 0;
        const City* city = nullptr;
        if (ParseCsvNumber(row.fields[0], id)) {
            // Ids are unique, so at most one city matches. The pointer stays valid because no city
            // is added to the vector after this point.
            for (const City& c : data.cities_) {
                if (c.id == id) city = &c;
            }
        }
        if (!city) {
            error = CsvWhere(cityNames, row) + "no city with id \"" + row.fields[0] + "\"";
            return {};
        }
        // The row repeats the usual name as a cross-check: a mistyped id that happens to belong to
        // another city is caught here instead of renaming that city.
        if (row.fields[1] != city->name) {
            error = CsvWhere(cityNames, row) + "city " + row.fields[0] + " is \"" + city->name +
                    "\", not \"" + row.fields[1] + "\"";
            return {};
        }
        PerLanguage names;
        if (!ReadLanguages(cityNames, row, 2, true, names, error)) return {};
        if (!data.cityNames_.emplace(row.fields[0], std::move(names)).second) {
            error = CsvWhere(cityNames, row) + "city " + row.fields[0] + " listed twice";
            return {};
        }
    }
    return data;
}

// The maps compare with std::less<>, so a string_view can be looked up without building a string.
// The result refers either into the table, and then lives as long as the SampleData, or to the
// static empty string.
const std::string& SampleData::Lookup(const std::map<std::string, PerLanguage, std::less<>>& table,
                                      std::string_view key, std::string_view language) {
    static const std::string kNone;
    const auto entry = table.find(key);
    if (entry == table.end()) return kNone;
    const auto text = entry->second.find(language);
    return text == entry->second.end() ? kNone : text->second;
}

const std::string& SampleData::CityName(const City& city, std::string_view language) const {
    const std::string& localised = Lookup(cityNames_, std::to_string(city.id), language);
    return localised.empty() ? city.name : localised;
}

const std::string& SampleData::CountryName(std::string_view code, std::string_view language) const {
    return Lookup(countries_, code, language);
}

const std::string& SampleData::Condition(int weatherType, std::string_view language) const {
    return Lookup(conditions_, std::to_string(weatherType), language);
}

// Parse insists on a "date" row without empty cells, so the result is empty only for a language
// outside kLanguageColumns.
const std::string& SampleData::DateText(std::string_view language) const {
    return Lookup(texts_, "date", language);
}

}  // namespace dataserver
