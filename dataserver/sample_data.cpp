#include "dataserver/sample_data.h"

#include <charconv>
#include <set>

#include "dataserver/record_writer.h"

namespace dataserver {
namespace {

// A table of comma-separated fields: '#' lines and empty lines are comments, the first other line is the
// header. Fields hold no commas and no quotes (names with commas are not needed), so there is no quoting.
struct Table {
    std::string name;
    std::vector<std::string> header;
    struct Row {
        int line;
        std::vector<std::string> fields;
    };
    std::vector<Row> rows;
};

std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.emplace_back(
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

bool ReadTable(std::string_view name, std::string_view text, const std::vector<std::string>& expectedHeader,
               Table& table, std::string& error) {
    table.name = name;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> fields = SplitFields(line);
        if (table.header.empty()) {
            if (fields != expectedHeader) {
                error = std::string(name) + " line " + std::to_string(lineNumber) + ": the header is not \"";
                for (std::size_t i = 0; i < expectedHeader.size(); ++i)
                    error += (i ? "," : "") + expectedHeader[i];
                error += "\"";
                return false;
            }
            table.header = std::move(fields);
            continue;
        }
        if (fields.size() != table.header.size()) {
            error = std::string(name) + " line " + std::to_string(lineNumber) + ": " +
                    std::to_string(fields.size()) + " fields where the header has " +
                    std::to_string(table.header.size());
            return false;
        }
        table.rows.push_back({lineNumber, std::move(fields)});
    }
    if (table.header.empty()) {
        error = std::string(name) + ": no header";
        return false;
    }
    return true;
}

std::string Where(const Table& table, const Table::Row& row) {
    return table.name + " line " + std::to_string(row.line) + ": ";
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') return false;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

std::vector<std::string> HeaderWithLanguages(std::initializer_list<std::string> leading) {
    std::vector<std::string> header(leading);
    for (std::string_view language : kLanguageColumns) header.emplace_back(language);
    return header;
}

// Reads the language columns of a row (they follow `firstColumn`), checking that each can be written into a
// record. Empty cells are allowed only where `allowEmpty` (city_names.csv: keep the usual name).
bool ReadLanguages(const Table& table, const Table::Row& row, std::size_t firstColumn, bool allowEmpty,
                   std::map<std::string, std::string, std::less<>>& out, std::string& error) {
    for (std::size_t k = 0; k < std::size(kLanguageColumns); ++k) {
        const std::string& text = row.fields[firstColumn + k];
        if (text.empty() && allowEmpty) continue;
        std::string bytes;
        std::string why;
        if (!EncodeFieldValue(text, bytes, why)) {
            error = Where(table, row) + std::string(kLanguageColumns[k]) + ": " + why;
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
    if (!ReadTable("countries.csv", tables.countries, HeaderWithLanguages({"code"}), countries, error))
        return {};
    for (const Table::Row& row : countries.rows) {
        const std::string& code = row.fields[0];
        if (code.size() != 2 || code[0] < 'A' || code[0] > 'Z' || code[1] < 'A' || code[1] > 'Z') {
            error = Where(countries, row) + "\"" + code + "\" is not a two-letter country code";
            return {};
        }
        PerLanguage names;
        if (!ReadLanguages(countries, row, 1, false, names, error)) return {};
        if (!data.countries_.emplace(code, std::move(names)).second) {
            error = Where(countries, row) + "country " + code + " listed twice";
            return {};
        }
    }

    Table conditions;
    if (!ReadTable("conditions.csv", tables.conditions, HeaderWithLanguages({"type"}), conditions, error))
        return {};
    for (const Table::Row& row : conditions.rows) {
        int type = 0;
        if (!ParseNumber(row.fields[0], type) || type < 1 || type > 12) {
            error = Where(conditions, row) + "weather type \"" + row.fields[0] + "\" is not 1 ... 12";
            return {};
        }
        PerLanguage texts;
        if (!ReadLanguages(conditions, row, 1, false, texts, error)) return {};
        if (!data.conditions_.emplace(std::to_string(type), std::move(texts)).second) {
            error = Where(conditions, row) + "weather type " + std::to_string(type) + " listed twice";
            return {};
        }
    }
    for (int type = 1; type <= 12; ++type) {
        if (!data.conditions_.count(std::to_string(type))) {
            error = "conditions.csv: weather type " + std::to_string(type) + " has no texts";
            return {};
        }
    }

    Table texts;
    if (!ReadTable("texts.csv", tables.texts, HeaderWithLanguages({"key"}), texts, error)) return {};
    for (const Table::Row& row : texts.rows) {
        PerLanguage values;
        if (!ReadLanguages(texts, row, 1, false, values, error)) return {};
        data.texts_[row.fields[0]] = std::move(values);
    }
    if (!data.texts_.count("date")) {
        error = "texts.csv: no \"date\" line";
        return {};
    }

    Table cities;
    if (!ReadTable("cities.csv", tables.cities,
                   {"id", "name", "country", "latitude", "longitude", "type", "celsius"}, cities, error)) {
        return {};
    }
    std::set<int> ids;
    for (const Table::Row& row : cities.rows) {
        City city;
        const auto& f = row.fields;
        if (!ParseNumber(f[0], city.id) || city.id <= 0) {
            error = Where(cities, row) + "id \"" + f[0] + "\" is not a positive number";
            return {};
        }
        if (!ids.insert(city.id).second) {
            error = Where(cities, row) + "id " + f[0] + " used twice";
            return {};
        }
        city.name = f[1];
        std::string bytes;
        std::string why;
        if (!EncodeFieldValue(city.name, bytes, why)) {
            error = Where(cities, row) + why;
            return {};
        }
        city.country = f[2];
        if (!data.countries_.count(city.country)) {
            error = Where(cities, row) + "country \"" + city.country + "\" is not in countries.csv";
            return {};
        }
        if (!ParseNumber(f[3], city.latitude) || city.latitude < -90 || city.latitude > 90 ||
            !ParseNumber(f[4], city.longitude) || city.longitude < -180 || city.longitude > 180) {
            error = Where(cities, row) + "latitude or longitude out of range";
            return {};
        }
        if (!ParseNumber(f[5], city.weatherType) || city.weatherType < 1 || city.weatherType > 12) {
            error = Where(cities, row) + "weather type \"" + f[5] + "\" is not 1 ... 12";
            return {};
        }
        if (!ParseNumber(f[6], city.celsius) || city.celsius < -90 || city.celsius > 60) {
            error = Where(cities, row) + "temperature \"" + f[6] + "\" is not a whole number of degrees";
            return {};
        }
        data.cities_.push_back(std::move(city));
    }

    Table cityNames;
    if (!ReadTable("city_names.csv", tables.cityNames, HeaderWithLanguages({"id", "name"}), cityNames,
                   error)) {
        return {};
    }
    for (const Table::Row& row : cityNames.rows) {
        int id = 0;
        const City* city = nullptr;
        if (ParseNumber(row.fields[0], id)) {
            for (const City& c : data.cities_) {
                if (c.id == id) city = &c;
            }
        }
        if (!city) {
            error = Where(cityNames, row) + "no city with id \"" + row.fields[0] + "\"";
            return {};
        }
        if (row.fields[1] != city->name) {
            error = Where(cityNames, row) + "city " + row.fields[0] + " is \"" + city->name + "\", not \"" +
                    row.fields[1] + "\"";
            return {};
        }
        PerLanguage names;
        if (!ReadLanguages(cityNames, row, 2, true, names, error)) return {};
        if (!data.cityNames_.emplace(row.fields[0], std::move(names)).second) {
            error = Where(cityNames, row) + "city " + row.fields[0] + " listed twice";
            return {};
        }
    }
    return data;
}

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

const std::string& SampleData::DateText(std::string_view language) const {
    return Lookup(texts_, "date", language);
}

}  // namespace dataserver
