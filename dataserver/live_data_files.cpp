/*
 * Builds the ten language files from live readings by giving BuildDataFile a callback that joins
 * city i with reading i.
 */
#include "dataserver/live_data_files.h"

#include <algorithm>
#include <cmath>

#include "dataserver/wmo_weather.h"

namespace dataserver {

DataFiles BuildLiveDataFiles(const CityList& cities, std::span<const WeatherReading> readings) {
    DataFiles files;
    // Pairing is by position; surplus cities or readings are left out.
    const std::size_t count = std::min(cities.Cities().size(), readings.size());
    for (const DataFileLanguage& language : DataFileLanguages()) {
        std::string file = BuildDataFile(count, [&](std::size_t i) {
            const WeatherReading& reading = readings[i];
            const WmoWeather& weather = WmoWeatherOf(reading.weatherCode);
            RecordTexts texts;
            texts.locationId = cities.Cities()[i].id;
            texts.location = cities.CityName(i, language.column);
            texts.country = cities.CountryName(i, language.column);
            // Text and type take the same weather entry and day flag, so they agree within a
            // record.
            texts.condition = ConditionTextOf(weather, reading.isDay, language.column);
            texts.weatherType = WeatherTypeOf(weather, reading.isDay);
            // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
            texts.celsius = static_cast<int>(std::lround(reading.celsius));
            texts.date = FormatDataDate(language, reading.year, reading.month, reading.day);
            return texts;
        });
        files.emplace(std::string(language.fileName), std::move(file));
    }
    return files;
}

}  // namespace dataserver
