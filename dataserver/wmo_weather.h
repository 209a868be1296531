// What a WMO weather code means to the frog: the weather type of its scene table and the condition text of
// each data-file language. The codes are the "weather_code" values Open-Meteo documents (WMO 4677, 0 ... 99).
// Fixed data, written once in wmo_weather.cpp; any thread.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace dataserver {

/// A condition text per language column, in the order of kLanguageColumns (deu, eng, fr, ...), UTF-8.
using ConditionTexts = std::array<std::string_view, 10>;

struct WmoWeather {
    int code;                         // WMO code; -1 for the entry that stands for every unlisted code
    std::string_view meaning;         // what WMO calls it, in English, for messages and the README
    int dayType;                      // weather type (1 ... 12) while the sun is up
    int nightType;                    // weather type at night: the scenes have no moon, see the .cpp
    const ConditionTexts* dayText;    // condition while the sun is up
    const ConditionTexts* nightText;  // condition at night
};

/// Every code Open-Meteo documents, ascending.
std::span<const WmoWeather> WmoWeatherTable();

/// The entry of `code`; the unknown-code entry (weather type 7, "not reported") for a code the table does not
/// list, negative ones and those above 99 included.
const WmoWeather& WmoWeatherOf(int code);

/// The weather type of the entry by day (`isDay`) or at night.
int WeatherTypeOf(const WmoWeather& weather, bool isDay);

/// The condition text in a language column ("deu", "eng", ...); empty for an unknown column.
std::string_view ConditionTextOf(const WmoWeather& weather, bool isDay, std::string_view languageColumn);

}  // namespace dataserver
