// The data text format as it is defined, written the slow, literal way: delete every "</", then take
// TextBetween(text, "<", "Dedaro>", k) for k = 0, 1, ... until one comes back empty; a field is
// TextBetween(record, key, "@", 0). Quadratic: the tests and the fuzz target hold the store's one-pass
// loader against it on small texts. Header only; any thread.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "weather/text_between.h"

namespace reference {

/// Every "</" of the given text removed, left to right without overlap.
inline std::string DeleteClosingMarks(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') {
            i += 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

/// The record texts of a data text, by the loop that defines them.
inline std::vector<std::string> Records(std::string_view dataText) {
    const std::string text = DeleteClosingMarks(dataText);
    std::vector<std::string> records;
    for (int k = 0;; ++k) {
        const std::string_view record = TextBetween(text, "<", "Dedaro>", k);
        if (record.empty()) break;
        records.emplace_back(record);
    }
    return records;
}

inline std::string Field(std::string_view record, std::string_view key) {
    return std::string(TextBetween(record, key, "@", 0));
}

/// atol with a 32-bit long: strtol's reading and clamping, narrowed to the 32-bit range.
inline int Integer(const std::string& value) {
    errno = 0;
    const long long v = std::strtoll(value.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

/// The Mac OS Roman German letters replaced by their Windows-1252 bytes.
inline std::string MacRomanToWindows1252(std::string text) {
    for (char& c : text) {
        switch (static_cast<unsigned char>(c)) {
            case 0x80:
                c = '\xC4';
                break;
            case 0x8A:
                c = '\xE4';
                break;
            case 0x85:
                c = '\xD6';
                break;
            case 0x9A:
                c = '\xF6';
                break;
            case 0x86:
                c = '\xDC';
                break;
            case 0x9F:
                c = '\xFC';
                break;
            case 0xA7:
                c = '\xDF';
                break;
            default:
                break;
        }
    }
    return text;
}

inline constexpr std::string_view kKeys[] = {"art=@",
                                             "t\xB0"
                                             "C=@",
                                             "t\xB0"
                                             "F=@",
                                             "land=@",
                                             "ort=@",
                                             "vd=@",
                                             "ortID=@",
                                             "artID=@"};

}  // namespace reference
