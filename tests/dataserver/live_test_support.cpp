#include "tests/dataserver/live_test_support.h"

#include <algorithm>
#include <set>

namespace dataserver_test {
namespace {

// Keeps comments, the header and the rows whose first field is one of `ids`.
std::string KeepRows(std::string_view table, const std::set<int>& ids) {
    std::string kept;
    bool header = true;
    std::size_t pos = 0;
    while (pos < table.size()) {
        std::size_t end = table.find('\n', pos);
        if (end == std::string_view::npos) end = table.size();
        const std::string_view line = table.substr(pos, end - pos);
        pos = end + 1;
        const bool comment = line.empty() || line.front() == '#';
        if (!comment && !header && !ids.count(std::atoi(std::string(line.substr(0, line.find(','))).c_str())))
            continue;
        if (!comment) header = false;
        kept += line;
        kept += '\n';
    }
    return kept;
}

}  // namespace

dataserver::SampleData SampleWithCities(std::initializer_list<int> ids) {
    const std::set<int> wanted(ids);
    dataserver::SampleTables tables = dataserver::BundledSampleTables();
    // Parse copies what it keeps, so the cut tables need not outlive it.
    const std::string cities = KeepRows(tables.cities, wanted);
    const std::string names = KeepRows(tables.cityNames, wanted);
    tables.cities = cities;
    tables.cityNames = names;
    std::string error;
    std::optional<dataserver::SampleData> sample = dataserver::SampleData::Parse(tables, error);
    return std::move(sample.value());
}

std::vector<dataserver::City> BundledCities(std::initializer_list<int> ids) {
    const dataserver::SampleData sample = SampleWithCities(ids);
    std::vector<dataserver::City> cities;
    for (const int id : ids) {
        for (const dataserver::City& city : sample.Cities()) {
            if (city.id == id) cities.push_back(city);
        }
    }
    return cities;
}

std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < file.size()) {
        const std::size_t end = file.find('\n', pos);
        lines.push_back(file.substr(pos, end - pos));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return lines;
}

std::string Field(std::string_view line, std::string_view key) {
    const std::string mark = " " + std::string(key) + "=@";
    const std::size_t start = line.find(mark);
    if (start == std::string_view::npos) return {};
    const std::size_t value = start + mark.size();
    const std::size_t end = line.find('@', value);
    return end == std::string_view::npos ? std::string() : std::string(line.substr(value, end - value));
}

}  // namespace dataserver_test
