#include "citywx/column_sort_key.h"

#include <QLocale>
#include <QStringList>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>

#include "weather/display_text.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

// Lower case of every Windows-1252 letter, so that case-insensitive texts compare the way the code page
// reads.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
    for (int b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<unsigned char>(b + 32);
    // In this range the small letter lies 32 above the capital, for example 0xD6 Ö and 0xF6 ö.
    // 0xD7 is the multiplication sign and is left out, or it would compare equal to the division
    // sign at 0xF7.
    for (int b = 0xC0; b <= 0xDE; ++b) {
        if (b != 0xD7) table[b] = static_cast<unsigned char>(b + 32);
    }
    // These four capitals lie outside the range above, so each needs its own entry.
    table[0x8A] = 0x9A;  // Š
    table[0x8C] = 0x9C;  // Œ
    table[0x8E] = 0x9E;  // Ž
    table[0x9F] = 0xFF;  // Ÿ
    return table;
}
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

// Compares byte by byte and lets the length decide only when one text begins the other, so "Bern"
// comes before "Berne".
int CompareBytes(std::string_view a, std::string_view b, bool fold) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed; without the cast bytes above 0x7F could sort before ASCII and
        // would index kFold with a negative number.
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (fold) {
            x = kFold[x];
            y = kFold[y];
        }
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Uses only the less-than operator, so a NaN would tie with every number. Callers sort NaN out
// through the valid flag first.
template <typename T>
int Order(const T& a, const T& b) {
    if (a < b) return -1;
    return b < a ? 1 : 0;
}

int CompareValidity(bool a, bool b) {
    return Order(int{a}, int{b});
}

}  // namespace

long long LeadingInteger(std::string_view text) {
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Accumulated as a negative number, whose range holds LLONG_MIN too.
    long long value = 0;
    for (char c : text) {
        // Stops at the first other character, so "12 km" gives 12 and "km" gives 0.
        if (c < '0' || c > '9') break;
        const int digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. The division rounds towards
        // zero: at -922337203685477580 a further 8 still fits and gives exactly LLONG_MIN, while a
        // 9 is clamped.
        if (value < (LLONG_MIN + digit) / 10) {
            value = LLONG_MIN;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // LLONG_MIN has no positive counterpart, so negating it would overflow; it becomes LLONG_MAX.
    return value == LLONG_MIN ? LLONG_MAX : -value;
}

double LeadingFloat(std::string_view text) {
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument) return 0;
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone then; atof gives infinity or zero.
        const auto digits = text.find_first_of("123456789");
        const auto exponent = text.find_first_of("eE");
        const bool tiny =
            exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] == '-';
        value = (digits == std::string_view::npos || tiny) ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

namespace {

// The locale's short and long forms, each also with a four-digit year where it writes two ("17.08.2000"
// in a locale whose short date reads "17.08.00").
QStringList FormatsOf(const QString& shortForm, const QString& longForm) {
    QStringList formats{shortForm, longForm};
    for (const QString& form : {shortForm, longForm}) {
        // The second test is needed because "yyyy" also contains "yy" and the replacement would
        // double it.
        if (form.contains(QLatin1String("yy")) && !form.contains(QLatin1String("yyyy"))) {
            formats << QString(form).replace(QLatin1String("yy"), QLatin1String("yyyy"));
        }
    }
    return formats;
}

QDateTime Utc(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

QDateTime ParseColumnDateTime(std::string_view text) {
    const QString s = DataTextToQString(text).trimmed();
    if (s.isEmpty()) return {};
    const QLocale locale;
    for (const QString& format :
         FormatsOf(locale.dateTimeFormat(QLocale::ShortFormat), locale.dateTimeFormat(QLocale::LongFormat))) {
        const QDateTime dateTime = locale.toDateTime(s, format);
        if (dateTime.isValid()) return Utc(dateTime.date(), dateTime.time());
    }
    for (const QString& format :
         FormatsOf(locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat))) {
        const QDate date = locale.toDate(s, format);
        if (date.isValid()) return Utc(date, QTime(0, 0));
    }
    for (const QString& format :
         {locale.timeFormat(QLocale::ShortFormat), locale.timeFormat(QLocale::LongFormat)}) {
        const QTime time = locale.toTime(s, format);
        // A time alone stands on the day the native date/time type counts from.
        if (time.isValid()) return Utc(QDate(1899, 12, 30), time);
    }
    const QDateTime iso = QDateTime::fromString(s, Qt::ISODate);
    if (iso.isValid()) return Utc(iso.date(), iso.time());
    const QDate isoDate = QDate::fromString(s, Qt::ISODate);
    if (isoDate.isValid()) return Utc(isoDate, QTime(0, 0));
    const QTime isoTime = QTime::fromString(s, Qt::ISODate);
    if (isoTime.isValid()) return Utc(QDate(1899, 12, 30), isoTime);
    return {};
}

// For kColumnUnsorted and unknown codes the key keeps its defaults, which is enough because the
// comparison does not look at it.
ColumnSortKey MakeColumnSortKey(unsigned char type, std::string_view text, const QDateTime& reference) {
    ColumnSortKey key;
    switch (type) {
        case kColumnText:
        case kColumnTextNoCase:
            key.text = text;
            break;
        case kColumnInteger:
            key.number = LeadingInteger(text);
            break;
        case kColumnDateTime:
        case kColumnTimeOfDay: {
            QDateTime value = ParseColumnDateTime(text);
            key.valid = value.isValid();
            if (!key.valid) break;
            if (type == kColumnTimeOfDay && reference.isValid()) {
                // The reference is relabelled like the parsed value, so the two compare by clock
                // reading whatever time zone it came with.
                const QDateTime ref = Utc(reference.date(), reference.time());
                // With a reference of 18:00, 06:00 moves to the next day and sorts after 23:00.
                // The dates take part: a bare time stands on 30 Dec 1899, so the reference must
                // lie on that day to divide such times.
                if (value < ref) value = value.addDays(1);
            }
            key.number = value.toMSecsSinceEpoch();
            break;
        }
        case kColumnFloat:
            key.real = LeadingFloat(text);
            // A NaN is neither less nor greater than anything; left among the numbers it would tie
            // with all of them and break the strict weak order a sort relies on.
            key.valid = !std::isnan(key.real);
            break;
        default:
            break;
    }
    return key;
}

int CompareColumnSortKeys(unsigned char type, const ColumnSortKey& a, const ColumnSortKey& b) {
    switch (type) {
        case kColumnText:
            return CompareBytes(a.text, b.text, false);
        case kColumnTextNoCase:
            return CompareBytes(a.text, b.text, true);
        case kColumnInteger:
            return Order(a.number, b.number);
        case kColumnDateTime:
        case kColumnTimeOfDay:
            // Here exactly one key is valid, and the other goes first. Two invalid keys tie on the
            // next line without their numbers being read.
            if (a.valid != b.valid) return CompareValidity(a.valid, b.valid);
            return a.valid ? Order(a.number, b.number) : 0;
        case kColumnFloat:
            if (a.valid != b.valid) return CompareValidity(a.valid, b.valid);
            return a.valid ? Order(a.real, b.real) : 0;
        default:
            return 0;
    }
}

int CompareColumnTexts(unsigned char type, std::string_view a, std::string_view b,
                       const QDateTime& reference) {
    return CompareColumnSortKeys(type, MakeColumnSortKey(type, a, reference),
                                 MakeColumnSortKey(type, b, reference));
}
