// The data server's bundled sample as the city weather tests and benchmarks load it: one language's data
// file, its cities repeated (with new location ids after the first round) up to the number asked for, so
// that a list of 10 000 or 60 000 cities reads as real data does. Header only; links plimbo_dataserver.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "dataserver/data_files.h"
#include "dataserver/sample_data.h"
#include "dataserver/sample_tables.h"

namespace citywx_test {

/// The data text of `count` sample cities in language `languageId` (1 German ... 11 Danish); empty for a
/// language without a data file.
inline std::string SampleCitiesText(int languageId, std::size_t count) {
    static const std::optional<dataserver::SampleData> sample = [] {
        std::string error;
        return dataserver::SampleData::Parse(dataserver::BundledSampleTables(), error);
    }();
    if (!sample) return {};
    for (const dataserver::DataFileLanguage& language : dataserver::DataFileLanguages()) {
        if (language.languageId != languageId) continue;
        const std::string& date = sample->DateText(language.column);
        const auto& cities = sample->Cities();
        return dataserver::BuildDataFile(count, [&](std::size_t i) {
            const dataserver::City& city = cities[i % cities.size()];
            dataserver::RecordTexts texts;
            texts.locationId = i < cities.size() ? city.id : static_cast<int>(100000 + i);
            texts.location = sample->CityName(city, language.column);
            texts.country = sample->CountryName(city.country, language.column);
            texts.condition = sample->Condition(city.weatherType, language.column);
            texts.weatherType = city.weatherType;
            texts.celsius = city.celsius;
            texts.date = date;
            return texts;
        });
    }
    return {};
}

}  // namespace citywx_test
