#include "citywx/column_sort_key.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// The texts are Windows-1252 bytes, so letters outside ASCII are written as escapes. A literal is
// split after an escape where hex digits follow: without the split, "\xDC" and "berlingen" would
// be read as the single escape \xDCbe.
struct Case {
    const char* a;
    const char* b;
    int expected;  // sign of the comparison
};

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// The default reference is a null QDateTime, which stands for no reference time.
void ExpectTable(unsigned char type, const std::vector<Case>& cases, const QDateTime& reference = {}) {
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareColumnTexts(type, c.a, c.b, reference)), c.expected)
            << "type " << int{type} << ": \"" << c.a << "\" vs \"" << c.b << "\"";
        // Strict: the reverse pair gives the opposite answer, a tie both ways.
        EXPECT_EQ(Sign(CompareColumnTexts(type, c.b, c.a, reference)), -c.expected)
            << "type " << int{type} << " reversed: \"" << c.a << "\" vs \"" << c.b << "\"";
    }
}

TEST(ColumnSortKey, TextComparesBytesCaseSensitively) {
    ExpectTable(kColumnText, {
                                 {"Berlin", "Berlin", 0},
                                 {"Berlin", "Bern", -1},
                                 {"Zagreb", "amsterdam", -1},   // capitals before small letters
                                 {"zagreb", "\xC4gypten", -1},  // Ä (0xC4) after every ASCII letter
                                 {"Wien", "Wien ", -1},         // a prefix first
                                 {"", "A", -1},
                                 {"\xDC"
                                  "berlingen",
                                  "\xE4", -1},  // byte values, not the alphabet
                             });
}

TEST(ColumnSortKey, TextNoCaseFoldsWindows1252Letters) {
    ExpectTable(kColumnTextNoCase, {
                                       {"berlin", "BERLIN", 0},
                                       {"\xD6sterreich", "\xF6STERREICH", 0},  // Ö and ö
                                       {"\x8A"
                                        "a",
                                        "\x9A"
                                        "A",
                                        0},  // Š and š
                                       {"amsterdam", "Zagreb", -1},
                                       {"Bern", "berlin", 1},
                                   });
}

TEST(ColumnSortKey, IntegerComparesLeadingNumbers) {
    ExpectTable(kColumnInteger, {
                                    {"-5", "3", -1},
                                    {"3", "12", -1},  // as numbers, not as texts
                                    {"  7", "7", 0},  // blanks skipped
                                    {"+4", "4", 0},
                                    {"21 \xB0"
                                     "C",
                                     "21", 0},
                                    {"abc", "0", 0},  // no number reads as 0
                                    {"", "-1", 1},
                                    // Extremes compare, never subtract: no wrap-around.
                                    {"-2147483648", "2147483647", -1},
                                    {"-99999999999999999999999", "99999999999999999999999", -1},
                                });
    EXPECT_EQ(LeadingInteger("99999999999999999999999"), LLONG_MAX);
    EXPECT_EQ(LeadingInteger("-99999999999999999999999"), LLONG_MIN);
    EXPECT_EQ(LeadingInteger("\t-12x"), -12);
}

TEST(ColumnSortKey, DateTimeParsesInTheLocaleAndKeepsUnparsableTogether) {
    // Day-first dates such as 17.08.00 are read with the default locale, so the test must not
    // depend on the machine's own.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Unparsable texts form one group below all dates. If they tied with dates instead, 16.08.2000
    // and 17.08.2000 would both equal "kein Datum" and yet differ from each other, which no sort
    // can handle.
    ExpectTable(kColumnDateTime, {
                                     {"17.08.00 10:00", "17.08.00 11:00", -1},
                                     {"16.08.2000", "17.08.2000", -1},
                                     {"2000-08-17T10:00:00", "2000-08-17T10:00:00", 0},
                                     {"17.08.2000", "17.08.2000", 0},  // equal: a tie, not "+1"
                                     {"kein Datum", "auch keins", 0},
                                     {"kein Datum", "17.08.2000", -1},  // unparsable first, consistently
                                 });
    // The default locale belongs to the whole process and is reset for the tests that run later.
    QLocale::setDefault(QLocale::c());
}

TEST(ColumnSortKey, UnsortedColumnTiesEverything) {
    // With nothing but ties, a stable sort leaves the rows as they are.
    ExpectTable(kColumnUnsorted, {{"a", "b", 0}, {"12", "-3", 0}});
}

TEST(ColumnSortKey, FloatComparesValuesAndKeepsNanApart) {
    // NaN gets a place of its own before all numbers. With the plain < operator it would be
    // neither less nor greater than any number and so seem equal to all of them. A text without a
    // number reads as 0.
    ExpectTable(kColumnFloat, {
                                  {"1.5", "1.25", 1},
                                  {"-0.5", "0", -1},
                                  {"2.50", "2.5", 0},
                                  {"1e3", "999", 1},
                                  {"nan", "-1e300", -1},
                                  {"nan", "NaN", 0},
                                  {"x", "0", 0},
                              });
    EXPECT_DOUBLE_EQ(LeadingFloat(" -2.5abc"), -2.5);
    EXPECT_DOUBLE_EQ(LeadingFloat("+3"), 3.0);
}

TEST(ColumnSortKey, TimeOfDayMovesTimesBeforeTheReferenceToTheNextDay) {
    const QDateTime evening(QDate(1899, 12, 30), QTime(18, 0), Qt::UTC);
    // 01:00 lies before the reference of 18:00, so it counts as 25:00 and follows 23:00. 02:00 and
    // 01:00 both move to the next day and keep their order.
    ExpectTable(kColumnTimeOfDay,
                {
                    {"01:00", "23:00", 1},  // after midnight sorts after the evening before
                    {"19:00", "23:00", -1},
                    {"02:00", "01:00", 1},
                },
                evening);
    // Without a reference it is a plain date/time column.
    ExpectTable(kColumnTimeOfDay, {{"01:00", "23:00", -1}});
}

// Whatever the texts, the comparison is a strict weak order, so std::stable_sort may use it.
TEST(ColumnSortKey, EveryTypeIsAStrictWeakOrder) {
    const std::vector<std::string> texts = {"",      "abc", "12",       "-5",  "3.5", "nan", "17.08.2000",
                                            "01:00", "ZZZ", "\xC4rger", "1e9", "  7", "+0",  "x1"};
    for (unsigned char type = 0; type <= kLastColumnType; ++type) {
        for (const auto& a : texts) {
            EXPECT_EQ(CompareColumnTexts(type, a, a), 0) << int{type} << " irreflexive: " << a;
            for (const auto& b : texts) {
                for (const auto& c : texts) {
                    const int ab = Sign(CompareColumnTexts(type, a, b));
                    const int bc = Sign(CompareColumnTexts(type, b, c));
                    const int ac = Sign(CompareColumnTexts(type, a, c));
                    if (ab < 0 && bc < 0) {
                        EXPECT_LT(ac, 0) << int{type} << ": " << a << " " << b << " " << c;
                    }
                    if (ab == 0 && bc == 0) {
                        EXPECT_EQ(ac, 0) << int{type} << ": " << a << " " << b << " " << c;
                    }
                }
            }
        }
    }
}

}  // namespace
