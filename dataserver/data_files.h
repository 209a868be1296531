// The data files the server offers: one per user-interface language of the frog program, named as the
// program asks for them (plimbo_deu.txt for German, ...), and their contents, built from the sample data set
// or from any other list of city weathers. Pure functions over read-only data; any thread.
#pragma once

#include <functional>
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
    /// How the language writes a date: {D} and {DD} the day, {M} and {MM} the month (without and with a
    /// leading zero), {YYYY} the year, {MONTH} the English month name. The sample's date has the same form.
    std::string_view datePattern;
};

/// The ten data files, by language id. Portuguese (7) has no file of its own: the program asks for the
/// English one.
std::span<const DataFileLanguage> DataFileLanguages();

/// The language of a data file name (exact spelling), or nullptr.
const DataFileLanguage* FindDataFileLanguage(std::string_view fileName);

/// A calendar date in the language's form ("01.06.2026", "1 June 2026", "2026. 06. 01."). The date must be
/// valid (month 1 ... 12, day 1 ... 31).
std::string FormatDataDate(const DataFileLanguage& language, int year, int month, int day);

/// One record's texts in UTF-8 (they are encoded when the file is built) and its numbers.
struct RecordTexts {
    int locationId = 0;
    std::string_view location;
    std::string_view country;
    std::string_view condition;
    int weatherType = 0;
    int celsius = 0;
    std::string date;
};

/// A data file of `count` records in order, record i as `recordOf(i)` gives it, in Windows-1252 bytes. A text
/// without a Windows-1252 spelling leaves its field empty; the tables are checked before they get here.
std::string BuildDataFile(std::size_t count, const std::function<RecordTexts(std::size_t)>& recordOf);

/// One language's data file of the sample: a record per city in table order.
std::string BuildDataFile(const SampleData& sample, const DataFileLanguage& language);

/// File name -> contents, for all ten files.
using DataFiles = std::map<std::string, std::string, std::less<>>;
DataFiles BuildDataFiles(const SampleData& sample);

}  // namespace dataserver
