/*
 * Builds the request for a batch of cities and turns the JSON answer into one reading per city.
 * Nothing but position links the two: the n-th place of the answer is taken for the n-th city, and
 * its coordinates are checked to prove it. An answer passes in stages, from valid JSON through the
 * source's own error and the number of places to the values of each place. The first fault ends
 * the reading with an error text and no readings, so a batch is accepted whole or not at all.
 */
#include "dataserver/open_meteo.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>

namespace dataserver {
namespace {

using nlohmann::json;

// Open-Meteo answers with the coordinates of the grid cell it took, a few kilometres from those asked. A
// place further away than this is another place: the answer does not come in request order.
constexpr double kLargestOffsetDegrees = 2.0;
// Air temperatures ever measured lie well inside this; a value outside is a broken answer, not weather.
constexpr double kColdest = -95;
constexpr double kHottest = 65;

std::string Coordinate(double value) {
    char buffer[32];
    // Four decimals are about 11 metres. snprintf cuts off what does not fit, so an absurdly large
    // number from an answer cannot overrun the buffer.
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

double AngleBetween(double a, double b) {
    // The shorter way round the circle: 179.9 and -179.9 differ by 359.8, and the smaller of 359.8
    // and 0.2 is 0.2, so neighbours across the date line count as close.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Bytes outside printable ASCII become '?', so that no answer can forge log lines.
std::string Printable(std::string_view text, std::size_t longest) {
    std::string out;
    for (const char c : text.substr(0, longest)) {
        // char may be signed, which would make bytes from 0x80 up negative. A UTF-8 letter of two
        // bytes becomes two question marks.
        const auto byte = static_cast<unsigned char>(c);
        out += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    if (text.size() > longest) out += "...";
    return out;
}

const json* Member(const json& object, const char* name) {
    // A value that is no object, a missing member and a JSON null all give nullptr, so callers
    // need one test. The pointer refers into the document and is valid only as long as that lives.
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// "2026-06-01T14:15" (the place's local time): the date part.
bool ReadLocalDate(const json& time, WeatherReading& reading) {
    if (!time.is_string()) return false;
    const std::string& text = time.get_ref<const std::string&>();
    int year = 0;
    int month = 0;
    int day = 0;
    int consumed = 0;
    // %n stores how many characters were read and is not counted in the result of 3. Requiring 10
    // refuses short forms: "2026-6-1" stops at 8.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3 || consumed != 10 ||
        (text.size() > 10 && text[10] != 'T')) {
        return false;
    }
    constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it is used as an index. The table allows 29 February in every
    // year; the leap year test below refuses it for 2025 or 1900 and keeps it for 2000.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1])
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    reading.year = year;
    reading.month = month;
    reading.day = day;
    return true;
}

// One place of the answer; false with `error` (without the place's name, which the caller adds).
bool ReadPlace(const json& place, const City& city, WeatherReading& reading, std::string& error) {
    const json* latitude = Member(place, "latitude");
    const json* longitude = Member(place, "longitude");
    if (!latitude || !longitude || !latitude->is_number() || !longitude->is_number()) {
        error = "no coordinates";
        return false;
    }
    // Close to the poles the meridians run together, so a nearby grid cell can be many degrees of
    // longitude away; from 85 degrees on, only the latitude is compared.
    if (AngleBetween(latitude->get<double>(), city.latitude) > kLargestOffsetDegrees ||
        (std::fabs(city.latitude) < 85 &&
         AngleBetween(longitude->get<double>(), city.longitude) > kLargestOffsetDegrees)) {
        error = "the answer is for " + Coordinate(latitude->get<double>()) + ", " +
                Coordinate(longitude->get<double>()) + ", not for " + Coordinate(city.latitude) + ", " +
                Coordinate(city.longitude) + " (not in request order)";
        return false;
    }
    if (const json* units = Member(place, "current_units")) {
        const json* unit = Member(*units, "temperature_2m");
        // A missing unit is accepted, a different one is not. The literal is in two parts because
        // C is a hex digit and would otherwise be read as part of the \xB0 escape.
        if (unit && (!unit->is_string() || unit->get_ref<const std::string&>() != "\xC2\xB0"
                                                                                  "C")) {
            error = "the temperature is not in degrees Celsius";
            return false;
        }
    }
    const json* current = Member(place, "current");
    if (!current || !current->is_object()) {
        error = "no \"current\" values";
        return false;
    }
    const json* temperature = Member(*current, "temperature_2m");
    const json* code = Member(*current, "weather_code");
    const json* isDay = Member(*current, "is_day");
    const json* time = Member(*current, "time");
    if (!temperature || !temperature->is_number() || !code || !code->is_number() || !isDay ||
        !isDay->is_number() || !time) {
        error = "temperature_2m, weather_code, is_day or time missing";
        return false;
    }
    reading.celsius = temperature->get<double>();
    if (!std::isfinite(reading.celsius) || reading.celsius < kColdest || reading.celsius > kHottest) {
        error = "implausible temperature " + std::to_string(reading.celsius);
        return false;
    }
    const double codeValue = code->get<double>();
    // 3.0 passes and 3.5 does not. The limit of a million keeps the cast to int in range.
    if (!std::isfinite(codeValue) || codeValue != std::floor(codeValue) || std::fabs(codeValue) > 1e6) {
        error = "weather_code is no whole number";
        return false;
    }
    reading.weatherCode = static_cast<int>(codeValue);
    reading.isDay = isDay->get<double>() != 0;
    if (!ReadLocalDate(*time, reading)) {
        error = "the time is no date";
        return false;
    }
    return true;
}

// An empty result means that the document reports no error. That is why an error without a reason
// returns a placeholder text: callers would take an empty string for a good answer.
std::string ReasonOf(const json& document) {
    const json* error = Member(document, "error");
    if (!error || !error->is_boolean() || !error->get<bool>()) return {};
    const json* reason = Member(document, "reason");
    if (!reason || !reason->is_string()) return "(no reason given)";
    return Printable(reason->get_ref<const std::string&>(), 200);
}

std::string PlaceName(std::size_t i, const City& city) {
    return "place " + std::to_string(i + 1) + " (" + city.name + ")";
}

}  // namespace

std::string OpenMeteoRequestUrl(std::string_view baseUrl, std::span<const City> cities) {
    std::string latitudes;
    std::string longitudes;
    for (const City& city : cities) {
        // Both lists grow together, so one test serves for both commas, and the n-th latitude
        // belongs to the n-th longitude.
        if (!latitudes.empty()) {
            latitudes += ',';
            longitudes += ',';
        }
        latitudes += Coordinate(city.latitude);
        longitudes += Coordinate(city.longitude);
    }
    // timezone=auto makes the source give each time as the place's local time, which ReadLocalDate
    // relies on for the date.
    return std::string(baseUrl) + "/v1/forecast?latitude=" + latitudes + "&longitude=" + longitudes +
           "&current=temperature_2m,weather_code,is_day&timezone=auto";
}

OpenMeteoAnswer ReadOpenMeteoAnswer(std::string_view body, std::span<const City> cities) {
    OpenMeteoAnswer answer;
    try {
        const json document = json::parse(body, nullptr, /*allow_exceptions=*/false);
        if (document.is_discarded()) {
            answer.error = "the answer is no JSON";
            return answer;
        }
        // Comes before the places are counted: an error is a single object and would otherwise
        // pass for the one place of a request for one city.
        if (const std::string reason = ReasonOf(document); !reason.empty()) {
            answer.error = "the source says: " + reason;
            return answer;
        }
        std::vector<const json*> places;
        if (document.is_array()) {
            // The pointers refer into document, which outlives the loop below.
            for (const json& place : document) places.push_back(&place);
        } else if (document.is_object()) {
            // For a single city the source sends the place itself, not a list of one.
            places.push_back(&document);
        } else {
            answer.error = "the answer is neither a list of places nor one place";
            return answer;
        }
        if (places.size() != cities.size()) {
            answer.error = "the answer has " + std::to_string(places.size()) + " places where " +
                           std::to_string(cities.size()) + " were asked";
            return answer;
        }
        answer.readings.resize(cities.size());
        for (std::size_t i = 0; i < cities.size(); ++i) {
            std::string why;
            if (!ReadPlace(*places[i], cities[i], answer.readings[i], why)) {
                answer.error = PlaceName(i, cities[i]) + ": " + why;
                // Drops the places already read, so that a failed answer carries no partial
                // result.
                answer.readings.clear();
                return answer;
            }
        }
        answer.ok = true;
    } catch (const std::exception& e) {
        // The reads above check every type first; this is only for what the library itself may throw.
        answer = {};
        answer.error = std::string("the answer cannot be read: ") + e.what();
    }
    return answer;
}

std::string OpenMeteoErrorReason(std::string_view body) {
    try {
        // A body that is no JSON gives a discarded value, which is no object, so the reason comes
        // out empty.
        return ReasonOf(json::parse(body, nullptr, /*allow_exceptions=*/false));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace dataserver
