// The comma-separated tables the data server reads: the bundled sample's (sample/*.csv) and the
// administrator's list of added cities (--cities). One format for both, so a table that reads in one place
// reads in the other. Pure functions; any thread.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace dataserver {

/// '#' lines and empty lines are comments; the first other line is the header. Fields hold no commas and no
/// quotes (no name the tables need has one), so there is no quoting; a CR before the LF is dropped.
struct CsvTable {
    std::string name;  // for messages, e.g. "cities.csv"
    std::vector<std::string> header;
    struct Row {
        int line;  // counting from 1, comments included
        std::vector<std::string> fields;
    };
    std::vector<Row> rows;  // every row has as many fields as the header
};

/// Reads `text` into `table`. With a non-empty `expectedHeader` the header must be exactly that. False, with
/// `error` naming the table and line, for a wrong header, a row of another width or no header at all.
bool ReadCsvTable(std::string_view name, std::string_view text,
                  const std::vector<std::string>& expectedHeader, CsvTable& table, std::string& error);

/// "cities.csv line 7: ", the start of a message about a row.
std::string CsvWhere(const CsvTable& table, const CsvTable::Row& row);

/// A whole field as a number: no sign '+', no blanks, nothing after the digits.
template <typename Number>
bool ParseCsvNumber(std::string_view text, Number& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first == last || *first == '+') return false;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

}  // namespace dataserver
