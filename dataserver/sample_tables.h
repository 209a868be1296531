// The tables of the bundled sample data set (dataserver/sample/*.csv, UTF-8), compiled into the program so
// that the data server needs no installed files. The texts are static; any thread.
#pragma once

#include <string_view>

namespace dataserver {

/// The texts of the sample's tables; SampleData::Parse reads them.
struct SampleTables {
    std::string_view cities;      // cities.csv
    std::string_view cityNames;   // city_names.csv
    std::string_view countries;   // countries.csv
    std::string_view conditions;  // conditions.csv
    std::string_view texts;       // texts.csv
};

/// The tables as they were in dataserver/sample/ when the program was built.
SampleTables BundledSampleTables();

}  // namespace dataserver
