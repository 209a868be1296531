/*
 * Turns the text of a comma-separated table into a header and rows in a single pass, line by line.
 * The first line that is neither empty nor a comment becomes the header, and its width is the
 * measure for each later row. Reading stops at the first fault, and the table then keeps what was
 * read before it.
 */
#include "dataserver/csv_table.h"

namespace dataserver {
namespace {

// Empty fields are kept, also at the end, so that the width check counts them: "a,,b," gives "a",
// "", "b" and "".
std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.emplace_back(
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

}  // namespace

bool ReadCsvTable(std::string_view name, std::string_view text,
                  const std::vector<std::string>& expectedHeader, CsvTable& table, std::string& error) {
    table.name = name;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without a line feed this is one past the end of the text, which ends the
        // loop.
        pos = end + 1;
        ++lineNumber;
        // Has to precede the test for an empty line, or a blank line ending in CR LF would count
        // as data. A '#' marks a comment only as the very first character.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> fields = SplitFields(line);
        if (table.header.empty()) {
            if (!expectedHeader.empty() && fields != expectedHeader) {
                error = std::string(name) + " line " + std::to_string(lineNumber) + ": the header is not \"";
                for (std::size_t i = 0; i < expectedHeader.size(); ++i)
                    error += (i ? "," : "") + expectedHeader[i];
                error += "\"";
                return false;
            }
            table.header = std::move(fields);
            continue;
        }
        if (fields.size() != table.header.size()) {
            error = std::string(name) + " line " + std::to_string(lineNumber) + ": " +
                    std::to_string(fields.size()) + " fields where the header has " +
                    std::to_string(table.header.size());
            return false;
        }
        table.rows.push_back({lineNumber, std::move(fields)});
    }
    if (table.header.empty()) {
        error = std::string(name) + ": no header";
        return false;
    }
    return true;
}

std::string CsvWhere(const CsvTable& table, const CsvTable::Row& row) {
    return table.name + " line " + std::to_string(row.line) + ": ";
}

}  // namespace dataserver
