// Open-Meteo's geocoding API as the data server asks it: the address of a search by name and of a look-up
// by the geocoder's id, and the reading of their JSON answers into places. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dataserver {

/// The public geocoding API (free for non-commercial use, with attribution: CC BY 4.0).
inline constexpr std::string_view kGeocoderPublicUrl = "https://geocoding-api.open-meteo.com";

/// The longest name a search accepts, in bytes of UTF-8 (the geocoder itself reads at most a few words).
inline constexpr std::size_t kLongestSearchName = 100;
/// How many places a search answers at most.
inline constexpr int kSearchResults = 10;

/// A place as the geocoder describes it. Texts are UTF-8, in the language asked.
struct Place {
    long long geocoderId = 0;  // the geocoder's own id (GeoNames)
    std::string name;
    std::string region;       // admin1: state, province, county ...; may be empty
    std::string country;      // the country's name
    std::string countryCode;  // ISO 3166-1 alpha-2, upper case
    double latitude = 0;
    double longitude = 0;
    std::string timezone;  // e.g. "Europe/London"; may be empty
    long long population = 0;
};

/// The geocoder's two-letter language code for a data-file language column ("deu" -> "de"); empty for
/// another column.
std::string_view GeocoderLanguage(std::string_view column);

/// "<base>/v1/search?name=<name>&count=10&language=<language>&format=json", the name percent-encoded.
std::string GeocoderSearchUrl(std::string_view baseUrl, std::string_view name, std::string_view language);
/// "<base>/v1/get?id=<id>&language=<language>&format=json".
std::string GeocoderPlaceUrl(std::string_view baseUrl, long long geocoderId, std::string_view language);

struct GeocoderAnswer {
    bool ok = false;
    std::vector<Place> places;  // when ok: in the geocoder's order (the best match first); may be empty
    std::string error;          // when not ok: what is wrong with the answer, for the log
};

/// Reads a search answer ({"results":[...]}; no "results" means nothing was found). A result without a
/// name, a country code or valid coordinates is left out; anything that is not such an object fails.
GeocoderAnswer ReadGeocoderSearch(std::string_view body);
/// Reads a look-up answer (one place object); fails unless it describes a complete place.
GeocoderAnswer ReadGeocoderPlace(std::string_view body);

/// A name checked for a search: trimmed of blanks, not empty, at most kLongestSearchName bytes, valid UTF-8
/// without control characters. Nothing otherwise.
std::optional<std::string> CleanSearchName(std::string_view name);

/// The places as the search's JSON answer to a client:
/// {"places":[{"id":2644688,"name":"Leeds","region":"England","country":"United Kingdom",
///   "country_code":"GB","latitude":53.79648,"longitude":-1.54785,"timezone":"Europe/London",
///   "population":455123}]}
std::string PlacesJson(const std::vector<Place>& places);

}  // namespace dataserver
