/*
 * Turns weather values into the bytes of a data-file record. Texts have to pass EncodeFieldValue
 * first, because FormatRecord puts them between the "@" marks without checking them.
 */
#include "dataserver/record_writer.h"

#include <cmath>

#include "dataserver/data_text_encoding.h"

namespace dataserver {

int FahrenheitFromCelsius(int celsius) {
    // 21 gives 69.8 and so 70. The floating-point factor keeps the fraction that integer division
    // would drop before rounding.
    return static_cast<int>(std::lround(celsius * 9.0 / 5.0 + 32.0));
}

std::string FormatRecord(const WeatherRecord& r) {
    std::string line;
    line.reserve(160);
    line += "<Dedaro ortID=@" + std::to_string(r.locationId) + "@";
    line += " ort=@" + r.location + "@";
    line += " land=@" + r.country + "@";
    line += " art=@" + r.condition + "@";
    line += " artID=@" + std::to_string(r.weatherType) + "@";
    // The literal is split because "C" and "F" are hex digits and would otherwise be read as part
    // of the \xB0 escape.
    line +=
        " t\xB0"
        "C=@" +
        std::to_string(r.celsius) + "@";
    line +=
        " t\xB0"
        "F=@" +
        std::to_string(FahrenheitFromCelsius(r.celsius)) + "@";
    line += " vd=@" + r.date + "@";
    line += "</Dedaro>\n";
    return line;
}

bool EncodeFieldValue(std::string_view utf8, std::string& out, std::string& error) {
    if (utf8.empty()) {
        error = "empty text";
        return false;
    }
    for (const char c : utf8) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '@' || c == '<' || c == '>') {
            error = "\"" + std::string(utf8) + "\" holds a character the record format cannot carry";
            return false;
        }
    }
    return EncodeDataText(utf8, out, error);
}

}  // namespace dataserver
