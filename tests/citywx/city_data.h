// Weather data texts for the city weather tests and benchmarks: records in the data server's format, built
// from a list of cities. Header only.
#pragma once

#include <string>
#include <vector>

namespace citywx_test {

struct City {
    int id;
    std::string location;  // Windows-1252 bytes
    std::string country;
    std::string condition;
    int celsius;
};

inline std::string DataText(const std::vector<City>& cities, const std::string& date = "17.08.2000") {
    std::string text;
    for (const City& city : cities) {
        text += "<Dedaro ortID=@" + std::to_string(city.id) + "@ ort=@" + city.location + "@ land=@" +
                city.country + "@ art=@" + city.condition +
                "@ artID=@1@ t\xB0"
                "C=@" +
                std::to_string(city.celsius) +
                "@ t\xB0"
                "F=@" +
                std::to_string(city.celsius * 9 / 5 + 32) + "@ vd=@" + date + "@</Dedaro>\r\n";
    }
    return text;
}

/// `count` cities over `countries` countries, ids 1000 ... and temperatures spread over -30 ... 44.
inline std::vector<City> ManyCities(int count, int countries = 200) {
    std::vector<City> cities;
    cities.reserve(count);
    for (int i = 0; i < count; ++i) {
        cities.push_back({1000 + i, "City " + std::to_string(i), "Country " + std::to_string(i % countries),
                          i % 3 ? "sonnig" : "Regen", (i * 37) % 75 - 30});
    }
    return cities;
}

}  // namespace citywx_test
