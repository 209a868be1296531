// The Open-Meteo forecast API as the data server asks it: the address that asks for the current temperature,
// WMO weather code and day or night of a batch of places, and the reading of its JSON answer, matched to the
// places by position. Pure functions; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataserver/live_data_files.h"
#include "dataserver/sample_data.h"

namespace dataserver {

/// The public API (free for non-commercial use, with attribution: CC BY 4.0).
inline constexpr std::string_view kOpenMeteoPublicUrl = "https://api.open-meteo.com";

/// "<base>/v1/forecast?latitude=52.5200,48.8566&longitude=13.4050,2.3522
///  &current=temperature_2m,weather_code,is_day&timezone=auto" for the cities in order. `baseUrl` has no
/// trailing '/'. With timezone=auto each place's time comes in its own local time.
std::string OpenMeteoRequestUrl(std::string_view baseUrl, std::span<const City> cities);

struct OpenMeteoAnswer {
    bool ok = false;
    std::vector<WeatherReading> readings;  // when ok: one per city, in order
    std::string error;                     // when not ok: what is wrong with the answer, for the log
};

/// Reads the answer to the request for `cities`: a JSON array of one object per place in request order (an
/// object alone when one place was asked). Fails on broken JSON, an error object, fewer or more places than
/// asked, a place far from the one asked at its position (the answer is not in request order), a missing
/// or null value, a temperature that is not in degrees Celsius or not plausible, or a time that is no date.
OpenMeteoAnswer ReadOpenMeteoAnswer(std::string_view body, std::span<const City> cities);

/// The "reason" of an Open-Meteo error answer ({"error":true,"reason":"..."}), cut to a log line's length and
/// to printable ASCII; empty when the body is no such answer.
std::string OpenMeteoErrorReason(std::string_view body);

}  // namespace dataserver
