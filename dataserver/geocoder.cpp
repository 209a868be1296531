#include "dataserver/geocoder.h"

#include "dataserver/data_text_encoding.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>

namespace dataserver {
namespace {

using nlohmann::json;

struct LanguagePair {
    std::string_view column;
    std::string_view geocoder;
};
constexpr LanguagePair kLanguages[] = {{"deu", "de"}, {"eng", "en"}, {"fr", "fr"}, {"it", "it"},
                                       {"cz", "cs"},  {"es", "es"},  {"pl", "pl"}, {"ug", "hu"},
                                       {"nl", "nl"},  {"dn", "da"}};

std::string PercentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string Text(const json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// One result; nothing unless it has what a place needs.
std::optional<Place> ReadPlace(const json& result) {
    if (!result.is_object()) return std::nullopt;
    Place place;
    const auto id = result.find("id");
    const auto latitude = result.find("latitude");
    const auto longitude = result.find("longitude");
    if (id == result.end() || !id->is_number_integer() || latitude == result.end() ||
        !latitude->is_number() || longitude == result.end() || !longitude->is_number()) {
        return std::nullopt;
    }
    place.geocoderId = id->get<long long>();
    place.latitude = latitude->get<double>();
    place.longitude = longitude->get<double>();
    place.name = Text(result, "name");
    place.region = Text(result, "admin1");
    place.country = Text(result, "country");
    place.countryCode = Text(result, "country_code");
    place.timezone = Text(result, "timezone");
    for (char& c : place.countryCode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto population = result.find("population");
    if (population != result.end() && population->is_number_integer())
        place.population = population->get<long long>();
    const bool codeOk = place.countryCode.size() == 2 &&
                        std::isalpha(static_cast<unsigned char>(place.countryCode[0])) &&
                        std::isalpha(static_cast<unsigned char>(place.countryCode[1]));
    if (place.geocoderId <= 0 || place.name.empty() || !codeOk || !std::isfinite(place.latitude) ||
        !std::isfinite(place.longitude) || std::fabs(place.latitude) > 90 ||
        std::fabs(place.longitude) > 180) {
        return std::nullopt;
    }
    return place;
}

bool ValidUtf8WithoutControls(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::int32_t code = NextCodePoint(text, i);
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;  // broken, or a C0/C1 control
    }
    return true;
}

}  // namespace

std::string_view GeocoderLanguage(std::string_view column) {
    for (const LanguagePair& pair : kLanguages) {
        if (pair.column == column) return pair.geocoder;
    }
    return {};
}

std::string GeocoderSearchUrl(std::string_view baseUrl, std::string_view name, std::string_view language) {
    return std::string(baseUrl) + "/v1/search?name=" + PercentEncoded(name) +
           "&count=" + std::to_string(kSearchResults) + "&language=" + PercentEncoded(language) +
           "&format=json";
}

std::string GeocoderPlaceUrl(std::string_view baseUrl, long long geocoderId, std::string_view language) {
    return std::string(baseUrl) + "/v1/get?id=" + std::to_string(geocoderId) +
           "&language=" + PercentEncoded(language) + "&format=json";
}

GeocoderAnswer ReadGeocoderSearch(std::string_view body) {
    GeocoderAnswer answer;
    try {
        const json document = json::parse(body);
        if (!document.is_object()) {
            answer.error = "the answer is no JSON object";
            return answer;
        }
        if (document.contains("error")) {
            answer.error = "the geocoder answered an error: " + Text(document, "reason").substr(0, 200);
            return answer;
        }
        const auto results = document.find("results");
        if (results != document.end()) {
            if (!results->is_array()) {
                answer.error = "\"results\" is no list";
                return answer;
            }
            for (const json& result : *results) {
                if (auto place = ReadPlace(result)) answer.places.push_back(std::move(*place));
                if (answer.places.size() == static_cast<std::size_t>(kSearchResults)) break;
            }
        }
        answer.ok = true;
    } catch (const std::exception&) {
        answer.error = "the answer is no JSON";
    }
    return answer;
}

GeocoderAnswer ReadGeocoderPlace(std::string_view body) {
    GeocoderAnswer answer;
    try {
        const json document = json::parse(body);
        if (document.is_object() && document.contains("error")) {
            answer.error = "the geocoder answered an error: " + Text(document, "reason").substr(0, 200);
            return answer;
        }
        auto place = ReadPlace(document);
        if (!place) {
            answer.error = "the answer describes no complete place";
            return answer;
        }
        answer.places.push_back(std::move(*place));
        answer.ok = true;
    } catch (const std::exception&) {
        answer.error = "the answer is no JSON";
    }
    return answer;
}

std::optional<std::string> CleanSearchName(std::string_view name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    if (name.empty() || name.size() > kLongestSearchName || !ValidUtf8WithoutControls(name))
        return std::nullopt;
    return std::string(name);
}

std::string PlacesJson(const std::vector<Place>& places) {
    json list = json::array();
    for (const Place& place : places) {
        list.push_back({{"id", place.geocoderId},
                        {"name", place.name},
                        {"region", place.region},
                        {"country", place.country},
                        {"country_code", place.countryCode},
                        {"latitude", place.latitude},
                        {"longitude", place.longitude},
                        {"timezone", place.timezone},
                        {"population", place.population}});
    }
    return json{{"places", list}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace dataserver
