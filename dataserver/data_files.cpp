#include "dataserver/data_files.h"

#include "dataserver/record_writer.h"

namespace dataserver {
namespace {

constexpr DataFileLanguage kLanguages[] = {
    {1, "plimbo_deu.txt", "deu", "German"}, {2, "plimbo_eng.txt", "eng", "English (also for Portuguese)"},
    {3, "plimbo_fr.txt", "fr", "French"},   {4, "plimbo_it.txt", "it", "Italian"},
    {5, "plimbo_cz.txt", "cz", "Czech"},    {6, "plimbo_es.txt", "es", "Spanish"},
    {8, "plimbo_pl.txt", "pl", "Polish"},   {9, "plimbo_ug.txt", "ug", "Hungarian"},
    {10, "plimbo_nl.txt", "nl", "Dutch"},   {11, "plimbo_dn.txt", "dn", "Danish"},
};

// The texts were checked when the sample was parsed, so encoding cannot fail here; should it all the same,
// the field stays empty rather than carrying bytes the program would misread.
std::string Encoded(std::string_view utf8) {
    std::string bytes;
    std::string error;
    if (!EncodeFieldValue(utf8, bytes, error)) bytes.clear();
    return bytes;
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

std::string BuildDataFile(const SampleData& sample, const DataFileLanguage& language) {
    const std::string date = Encoded(sample.DateText(language.column));
    std::string file;
    file.reserve(sample.Cities().size() * 150);
    for (const City& city : sample.Cities()) {
        WeatherRecord record;
        record.locationId = city.id;
        record.location = Encoded(sample.CityName(city, language.column));
        record.country = Encoded(sample.CountryName(city.country, language.column));
        record.condition = Encoded(sample.Condition(city.weatherType, language.column));
        record.weatherType = city.weatherType;
        record.celsius = city.celsius;
        record.date = date;
        file += FormatRecord(record);
    }
    return file;
}

DataFiles BuildDataFiles(const SampleData& sample) {
    DataFiles files;
    for (const DataFileLanguage& language : kLanguages) {
        files.emplace(std::string(language.fileName), BuildDataFile(sample, language));
    }
    return files;
}

}  // namespace dataserver
