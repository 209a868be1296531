// Writes the weather records of a data file in the format the frog program reads: one record a line,
//   <Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@sonnig@ artID=@1@ t°C=@21@ t°F=@70@
//   vd=@...@</Dedaro>
// ending in LF, in Windows-1252 ("°" is the byte 0xB0). Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace dataserver {

/// One record's fields; the texts are already data-file bytes (EncodeFieldValue).
struct WeatherRecord {
    int locationId = 0;
    std::string location;
    std::string country;
    std::string condition;
    int weatherType = 0;
    int celsius = 0;
    std::string date;
};

/// Degrees Fahrenheit of a Celsius value, rounded to the nearest whole degree, so that both fields of a
/// record always agree.
int FahrenheitFromCelsius(int celsius);

/// The record as one line, LF included.
std::string FormatRecord(const WeatherRecord& record);

/// Appends a UTF-8 field text to `out` as data-file bytes (data_text_encoding.h). False, with `error`, for a
/// text the record format cannot carry: empty, a control character, "@" (ends a field), "<" (starts a
/// record) or ">", or a character without a Windows-1252 spelling.
bool EncodeFieldValue(std::string_view utf8, std::string& out, std::string& error);

}  // namespace dataserver
