/*
 * Turns weather records into the contents of the per-language data files, one file for each row of
 * a fixed language table. The general BuildDataFile asks a callback for record i, encodes its
 * texts and appends the formatted record; the overload for the sample supplies such a callback
 * from the sample tables, and BuildDataFiles runs that overload for each language. FormatDataDate
 * is for callers that have a date as numbers instead of a ready text.
 */
#include "dataserver/data_files.h"

#include <cstdio>

#include "dataserver/record_writer.h"

namespace dataserver {
namespace {

// Pointers and spans handed out below refer to this table, which lives as long as the program. Id
// 7 is skipped, so an id does not tell the row.
constexpr DataFileLanguage kLanguages[] = {
    {1, "plimbo_deu.txt", "deu", "German", "{DD}.{MM}.{YYYY}"},
    {2, "plimbo_eng.txt", "eng", "English (also for Portuguese)", "{D} {MONTH} {YYYY}"},
    {3, "plimbo_fr.txt", "fr", "French", "{DD}/{MM}/{YYYY}"},
    {4, "plimbo_it.txt", "it", "Italian", "{DD}/{MM}/{YYYY}"},
    {5, "plimbo_cz.txt", "cz", "Czech", "{D}. {M}. {YYYY}"},
    {6, "plimbo_es.txt", "es", "Spanish", "{DD}/{MM}/{YYYY}"},
    {8, "plimbo_pl.txt", "pl", "Polish", "{DD}.{MM}.{YYYY}"},
    {9, "plimbo_ug.txt", "ug", "Hungarian", "{YYYY}. {MM}. {DD}."},
    {10, "plimbo_nl.txt", "nl", "Dutch", "{DD}-{MM}-{YYYY}"},
    {11, "plimbo_dn.txt", "dn", "Danish", "{DD}.{MM}.{YYYY}"},
};

constexpr const char* kEnglishMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};

// The texts were checked before they get here, so encoding cannot fail; should it all the same, the field
// stays empty rather than carrying bytes the program would misread.
std::string Encoded(std::string_view utf8) {
    std::string bytes;
    std::string error;
    if (!EncodeFieldValue(utf8, bytes, error)) bytes.clear();
    return bytes;
}

// The width is a minimum, filled with leading zeros: Number(6, 2) gives "06", Number(6, 1) gives
// "6" and Number(26, 1) still gives "26".
std::string Number(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

}  // namespace

std::span<const DataFileLanguage> DataFileLanguages() {
    return kLanguages;
}

const DataFileLanguage* FindDataFileLanguage(std::string_view fileName) {
    for (const DataFileLanguage& language : kLanguages) {
        if (language.fileName == fileName) return &language;
    }
    return nullptr;
}

// Scans the pattern once from left to right, so inserted text is never searched for fields again.
// For 1 June 2026, "{D}. {M}. {YYYY}" becomes "1. 6. 2026".
std::string FormatDataDate(const DataFileLanguage& language, int year, int month, int day) {
    // The closing brace is part of each key, so "{D}" cannot match the start of "{DD}" and the
    // order of the entries does not matter.
    const std::pair<std::string_view, std::string> fields[] = {
        {"{DD}", Number(day, 2)},    {"{D}", Number(day, 1)},
        {"{MM}", Number(month, 2)},  {"{M}", Number(month, 1)},
        {"{YYYY}", Number(year, 4)}, {"{MONTH}", month >= 1 && month <= 12 ? kEnglishMonths[month - 1] : ""},
    };
    std::string text;
    std::string_view pattern = language.datePattern;
    while (!pattern.empty()) {
        bool replaced = false;
        for (const auto& [field, value] : fields) {
            if (pattern.starts_with(field)) {
                text += value;
                pattern.remove_prefix(field.size());
                replaced = true;
                break;
            }
        }
        // Text that starts no known field is copied one character at a time, which is how the
        // separators get through.
        if (!replaced) {
            text += pattern.front();
            pattern.remove_prefix(1);
        }
    }
    return text;
}

// The texts are views, so what they point to must outlive the return of `recordOf`; they are read
// only when encoded here.
std::string BuildDataFile(std::size_t count, const std::function<RecordTexts(std::size_t)>& recordOf) {
    std::string file;
    // An estimate that saves reallocations; longer records still fit.
    file.reserve(count * 150);
    for (std::size_t i = 0; i < count; ++i) {
        const RecordTexts texts = recordOf(i);
        WeatherRecord record;
        record.locationId = texts.locationId;
        record.location = Encoded(texts.location);
        record.country = Encoded(texts.country);
        record.condition = Encoded(texts.condition);
        record.weatherType = texts.weatherType;
        record.celsius = texts.celsius;
        record.date = Encoded(texts.date);
        file += FormatRecord(record);
    }
    return file;
}

std::string BuildDataFile(const SampleData& sample, const DataFileLanguage& language) {
    const std::string& date = sample.DateText(language.column);
    return BuildDataFile(sample.Cities().size(), [&](std::size_t i) {
        const City& city = sample.Cities()[i];
        RecordTexts texts;
        texts.locationId = city.id;
        texts.location = sample.CityName(city, language.column);
        texts.country = sample.CountryName(city.country, language.column);
        texts.condition = sample.Condition(city.weatherType, language.column);
        texts.weatherType = city.weatherType;
        texts.celsius = city.celsius;
        texts.date = date;
        return texts;
    });
}

DataFiles BuildDataFiles(const SampleData& sample) {
    DataFiles files;
    for (const DataFileLanguage& language : kLanguages) {
        files.emplace(std::string(language.fileName), BuildDataFile(sample, language));
    }
    return files;
}

}  // namespace dataserver
