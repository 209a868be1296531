// Test support for the live source's tests: the bundled sample cut down to a few cities (so that a recorded
// answer for those cities is the whole refresh), and reading fields out of data-file lines. Any thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dataserver/city_list.h"

namespace dataserver_test {

/// The bundled sample with only the cities of `ids`, in the order of cities.csv.
dataserver::SampleData SampleWithCities(std::initializer_list<int> ids);

/// The bundled cities of `ids` in the order given.
std::vector<dataserver::City> BundledCities(std::initializer_list<int> ids);

/// The lines of a data file.
std::vector<std::string> Lines(const std::string& file);

/// The value of "key=@value@" in a record line (key without "=@"), or empty.
std::string Field(std::string_view line, std::string_view key);

}  // namespace dataserver_test
