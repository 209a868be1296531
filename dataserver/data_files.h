// The data files the server offers: one per user-interface language of the frog program, named as the
// program asks for them (plimbo_deu.txt for German, ...), and their contents built from the sample data set.
// Pure functions over read-only data; any thread.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dataserver/sample_data.h"

namespace dataserver {

struct DataFileLanguage {
    int languageId;             // the program's language id (1 German, 2 English, ...)
    std::string_view fileName;  // the file the program downloads for it
    std::string_view column;    // the language column of the sample tables
    std::string_view englishName;
};

/// The ten data files, by language id. Portuguese (7) has no file of its own: the program asks for the
/// English one.
std::span<const DataFileLanguage> DataFileLanguages();

/// The language of a data file name (exact spelling), or nullptr.
const DataFileLanguage* FindDataFileLanguage(std::string_view fileName);

/// One language's data file: a record per city in table order, in Windows-1252 bytes.
std::string BuildDataFile(const SampleData& sample, const DataFileLanguage& language);

/// File name -> contents, for all ten files.
using DataFiles = std::map<std::string, std::string, std::less<>>;
DataFiles BuildDataFiles(const SampleData& sample);

}  // namespace dataserver
