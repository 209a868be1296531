// How the sortable list compares the texts of one column: each column type code turns a row's text into a
// key once before a sort, and the keys compare strictly (equal keys are ties, which the list's stable sort
// leaves in their order), whatever bytes the texts hold. Pure functions; any thread.
#pragma once

#include <QDateTime>
#include <string_view>

/// The column type codes of CTypedSortListCtrl::SetColumnTypes.
enum ColumnType : unsigned char {
    kColumnText = 0,        // bytes, case-sensitive
    kColumnTextNoCase = 1,  // bytes, Windows-1252 letters compared without case
    kColumnInteger = 2,     // leading integer (atol rules)
    kColumnDateTime = 3,    // date and time in the user's locale
    kColumnUnsorted = 4,    // every pair is a tie
    kColumnFloat = 5,       // leading floating-point number
    kColumnTimeOfDay = 6,   // as 3; before the reference means one day later
};
inline constexpr unsigned char kLastColumnType = kColumnTimeOfDay;

/// One row's text in the form its column type compares. `text` views the row's text: keep that alive.
struct ColumnSortKey {
    std::string_view text;  // 0, 1
    long long number = 0;   // 2; milliseconds since the epoch (UTC) for 3 and 6
    double real = 0;        // 5
    bool valid = true;      // 3, 6: the text parsed; 5: the value is a number (not NaN)
};

/// The key of `text` for a column of `type` (a code 0 ... 6). `reference` matters for type 6 only.
ColumnSortKey MakeColumnSortKey(unsigned char type, std::string_view text, const QDateTime& reference = {});

/// Negative when `a` sorts before `b` in ascending order, positive when after, 0 for a tie. A strict weak
/// order for every type: texts that do not parse (3, 6) and values that are not numbers (5) are ties among
/// themselves and come before every valid one.
int CompareColumnSortKeys(unsigned char type, const ColumnSortKey& a, const ColumnSortKey& b);

/// CompareColumnSortKeys of the two texts' keys.
int CompareColumnTexts(unsigned char type, std::string_view a, std::string_view b,
                       const QDateTime& reference = {});

/// The leading integer of `text` as atol reads it (white space skipped, optional sign, decimal digits; 0
/// without digits), clamped to the range of long long instead of overflowing.
long long LeadingInteger(std::string_view text);

/// The leading floating-point number of `text` as atof reads it in the "C" locale (0 without one); NaN
/// when the text spells "nan".
double LeadingFloat(std::string_view text);

/// The date and time `text` (Windows-1252) spells in the default locale (QLocale()), in its short or long
/// form, a date alone (midnight) or a time alone (on 30 Dec 1899), or in ISO 8601; invalid otherwise. UTC.
QDateTime ParseColumnDateTime(std::string_view text);
