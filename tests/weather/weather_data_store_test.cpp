#include "weather/weather_data_store.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "settings/settings_catalogue.h"
#include "tests/weather/reference_records.h"

namespace {

// The two-line example text of the format, with the Mac OS Roman "Ö" (0x85) in "Österreich".
const std::string kExample =
    "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@sonnig@ artID=@1@ t\xB0"
    "C=@21@ t\xB0"
    "F=@70@ "
    "vd=@17.08.2000@</Dedaro>\r\n"
    "<Dedaro ortID=@233@ ort=@Wien@ land=@\x85sterreich@ art=@Regen@ artID=@5@ t\xB0"
    "C=@14@ t\xB0"
    "F=@57@ "
    "vd=@17.08.2000@</Dedaro>\r\n";

class WeatherDataStoreTest : public testing::Test {
protected:
    // Conversion changes the records of the text just loaded, so it has to follow every load.
    void Load(std::string_view text) {
        store.Load(text);
        store.ConvertCharacters();
    }
    // Copies every record, so the cost is the sum of their lengths. With many nested records that
    // sum grows with the square of the text size, so this suits small texts only.
    std::vector<std::string> RecordsOfStore() const {
        std::vector<std::string> records;
        for (int i = 0; i < store.GetCount(); ++i) records.emplace_back(store.RecordText(i));
        return records;
    }

    CMacRomanWeatherStore store;
};

TEST_F(WeatherDataStoreTest, ExampleTextReadsAsTwoCities) {
    Load(kExample);
    ASSERT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.RecordText(0),
              "Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@sonnig@ artID=@1@ t\xB0"
              "C=@21@ "
              "t\xB0"
              "F=@70@ vd=@17.08.2000@");
    EXPECT_EQ(store.GetLocation(1), "Wien");
    EXPECT_EQ(store.GetCountry(1), "\xD6sterreich");
    EXPECT_EQ(store.GetCondition(1), "Regen");
    EXPECT_EQ(store.GetLocationId(0), 182);
    EXPECT_EQ(store.FindLocationId(233), 1);
    EXPECT_EQ(store.FindLocationId(999), -1);
    EXPECT_EQ(store.GetWeatherTypeId(1), 5);
    EXPECT_EQ(store.GetDate(), "17.08.2000");
    // The stored data text keeps the bytes as they came, less the "</".
    EXPECT_EQ(store.DataText().find("</"), std::string::npos);
    EXPECT_NE(store.DataText().find("\x85sterreich"), std::string::npos);
}

TEST_F(WeatherDataStoreTest, TemperatureFollowsTheUnitSettingAtEveryCall) {
    Load(kExample);
    ASSERT_TRUE(settings::WriteFlag(settings::kCelsius, true));
    EXPECT_EQ(store.GetTemperature(0), "21");
    EXPECT_EQ(store.GetWeatherText(0),
              "sonnig 21 \xB0"
              "C");
    ASSERT_TRUE(settings::WriteFlag(settings::kCelsius, false));
    EXPECT_EQ(store.GetTemperature(0), "70");
    EXPECT_EQ(store.GetWeatherText(0),
              "sonnig 70 \xB0"
              "F");
    EXPECT_EQ(store.GetWeatherText(5),
              "  \xB0"
              "F");
}

TEST_F(WeatherDataStoreTest, OutOfRangeIndicesGiveEmptyTextAndMinusOne) {
    for (const std::string& text : {std::string(), kExample}) {
        Load(text);
        const int n = store.GetCount();
        for (int i : {-1, n, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(store.GetCondition(i), "");
            EXPECT_EQ(store.GetTemperature(i), "");
            EXPECT_EQ(store.GetCountry(i), "");
            EXPECT_EQ(store.GetLocation(i), "");
            EXPECT_EQ(store.RecordText(i), "");
            EXPECT_EQ(store.GetLocationId(i), -1);
            EXPECT_EQ(store.GetWeatherTypeId(i), -1);
            EXPECT_EQ(store.GetWeatherText(i),
                      "  \xB0"
                      "C");
        }
    }
    Load("");
    EXPECT_EQ(store.GetDate(), "");
    EXPECT_EQ(store.FindLocationId(0), -1);
}

TEST_F(WeatherDataStoreTest, RecordCuttingCases) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> records;
    };
    // After a record the search goes on seven bytes, the length of "Dedaro>", behind its "<". In
    // "<ab<cd" the second "<" is at 3 and is passed over; in "<abcdef<gh" it is at 7 and starts a
    // record. An empty record ends the list, even if good ones follow.
    const Case cases[] = {
        {"empty", "", {}},
        {"no start mark", "Dedaro> ort=@x@ Dedaro>", {}},
        {"no end mark", "<Dedaro ort=@x@</Dedar", {}},
        {"empty first record ends the list", "<Dedaro>x<Dedaro a</Dedaro>", {}},
        {"empty record after a good one", "<a</Dedaro><</Dedaro><b</Dedaro>", {"a"}},
        {"text around records is ignored", "HTTP junk\r\n<a</Dedaro>\r\nmore\r\n<b</Dedaro>tail", {"a", "b"}},
        {"a '<' inside a body starts a further record to the same end",
         "<Dedaro x<y</Dedaro>",
         {"Dedaro x<y", "y"}},
        {"a '<' within the first six bytes of a body is skipped", "<ab<cd</Dedaro>", {"ab<cd"}},
        {"a '<' exactly seven bytes on is a record", "<abcdef<gh</Dedaro>", {"abcdef<gh", "gh"}},
        {"only \"</\" is deleted", "<a<//Dedaro>", {"a/"}},
        {"every \"</\" is deleted", "<a</</Dedaro>", {"a"}},
        {"a '<' before a deleted \"</\" stays", "<x<</Dedaro>", {"x<"}},
        {"a \"</\" made by the deletion stays", "<abcdef<<//Dedaro>", {"abcdef</", "/"}},
        {"closing mark without '/'", "<a Dedaro><b Dedaro>", {"a ", "b "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.text);
        EXPECT_EQ(RecordsOfStore(), c.records);
        // The same cases also run through the reference, so its records are tied to the
        // hand-written lists before the random tests rely on it.
        EXPECT_EQ(RecordsOfStore(), reference::Records(c.text));
    }
}

TEST_F(WeatherDataStoreTest, FieldReadingCases) {
    // Each record is loaded on its own as "<" record "</Dedaro>".
    struct Case {
        std::string record;
        std::string location;
        int locationId;
    };
    const Case cases[] = {
        {"ort=@Berlin@ ortID=@182@", "Berlin", 182},
        {"ortID=@182@ ort=@Berlin@", "Berlin", 182},  // "ort=@" is not found inside "ortID=@"
        {"ort=@Berlin", "", 0},                       // no closing "@"
        {"ort=@@", "", 0},
        {"ort=@a@ ort=@b@ ortID=@1@ ortID=@2@", "a", 1},  // the first occurrence counts
        {"ortID=@  -12abc@", "", -12},
        {"ortID=@+7@", "", 7},
        {"ortID=@\t\n\v\f\r 5@", "", 5},
        {"ortID=@- 5@", "", 0},
        {"ortID=@abc@", "", 0},
        {"ortID=@2147483647@", "", INT_MAX},
        {"ortID=@2147483648@", "", INT_MAX},
        {"ortID=@99999999999999999999999@", "", INT_MAX},
        {"ortID=@-2147483648@", "", INT_MIN},
        {"ortID=@-99999999999999999999999@", "", INT_MIN},
        {"ORT=@x@ ortid=@3@", "", 0},  // keys are case-sensitive
        {"Ort=@x@ort=@y@", "y", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Load("<" + c.record + "</Dedaro>");
        ASSERT_EQ(store.GetCount(), 1);
        EXPECT_EQ(store.GetLocation(0), c.location);
        EXPECT_EQ(store.GetLocationId(0), c.locationId);
    }
}

TEST_F(WeatherDataStoreTest, AFieldNeverReachesIntoTheNextRecord) {
    // The first record's key has no closing "@" before its end; the "@" of the next record must not count.
    Load("<ort=@Ber</Dedaro><ort=@Wien@</Dedaro>");
    ASSERT_EQ(store.GetCount(), 2);
    // Reading on past the record end would give "BerDedaro><ort=" here.
    EXPECT_EQ(store.GetLocation(0), "");
    EXPECT_EQ(store.GetLocation(1), "Wien");
    // Nested records share their end: the inner one sees only its own part.
    Load("<ort=@a@ xyz <ortID=@4@</Dedaro>");
    ASSERT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.GetLocation(0), "a");
    EXPECT_EQ(store.GetLocation(1), "");
    EXPECT_EQ(store.GetLocationId(1), 4);
    // The outer record spans the inner one and so contains the same ortID field. Both match, and
    // the lowest index wins.
    EXPECT_EQ(store.FindLocationId(4), 0);
}

TEST_F(WeatherDataStoreTest, ConversionReplacesTheSevenMacRomanLettersOnly) {
    std::string body;
    for (int b = 0; b < 256; ++b) {
        // "<" would start a further record and "@" would end the field early, so both are left out
        // and 254 bytes remain.
        if (b != '<' && b != '@') body += static_cast<char>(b);
    }
    const std::string text = "<land=@" + body + "@</Dedaro>";
    Load(text);
    ASSERT_EQ(store.GetCount(), 1);
    const std::string country = store.GetCountry(0);
    // Each letter is replaced by a single byte, so the length cannot change.
    ASSERT_EQ(country.size(), body.size());
    for (unsigned char gone : {0x80, 0x8A, 0x85, 0x9A, 0x86, 0x9F, 0xA7}) {
        EXPECT_EQ(country.find(static_cast<char>(gone)), std::string::npos) << int(gone);
    }
    EXPECT_EQ(country, reference::MacRomanToWindows1252(body));
    EXPECT_EQ(store.DataText(), reference::DeleteClosingMarks(text));  // the data text is not converted
}

TEST_F(WeatherDataStoreTest, LoadReplacesEverything) {
    Load(kExample);
    Load("<ort=@Graz@</Dedaro>");
    EXPECT_EQ(store.GetCount(), 1);
    EXPECT_EQ(store.GetLocation(0), "Graz");
    // The new record has no date, so a date here would be left over from the text loaded before.
    EXPECT_EQ(store.GetDate(), "");
    Load("no records");
    EXPECT_EQ(store.GetCount(), 0);
    // The data text is kept even when no record is found in it.
    EXPECT_EQ(store.DataText(), "no records");
}

// Texts made of the pieces the format is built from, so that records, nesting, deletions and fields all
// turn up often, plus a share of raw bytes.
std::string RandomDataText(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "<",
        "<",
        "</",
        "/",
        "Dedaro>",
        "Dedaro>",
        "Dedaro",
        "Dedar",
        "<Dedaro>",
        "</Dedaro>",
        "D",
        ">",
        "@",
        "@",
        "=@",
        "art=@",
        "t\xB0"
        "C=@",
        "t\xB0"
        "F=@",
        "land=@",
        "ort=@",
        "vd=@",
        "ortID=@",
        "artID=@",
        "12",
        "-3",
        " ",
        "\t",
        "+",
        "x",
        "\x85",
        "\x9F",
        "\xA7",
        "\r\n",
        "9999999999",
    };
    std::uniform_int_distribution<int> length(0, 60);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> coin(0, 9);
    std::string text;
    for (int n = length(random); n > 0; --n) {
        if (coin(random) == 0) {
            text += static_cast<char>(byte(random));
        } else {
            text += pieces[piece(random)];
        }
    }
    return text;
}

// Texts over a tiny alphabet: every short arrangement of marks and deletions is reached.
std::string RandomMarkText(std::mt19937& random) {
    static const char alphabet[] = {'<', '/', 'D', 'e', 'd', 'a', 'r', 'o', '>', 'x'};
    std::uniform_int_distribution<int> length(0, 40);
    // Both bounds are inclusive, so the upper one is the last index. The array has no terminating
    // zero that would have to be subtracted too.
    std::uniform_int_distribution<int> letter(0, sizeof alphabet - 1);
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[letter(random)];
    return text;
}

TEST_F(WeatherDataStoreTest, OnePassLoaderYieldsTheRecordsOfTheDefiningLoop) {
    std::mt19937 random(20000817);
    int withRecords = 0, nested = 0;
    for (int round = 0; round < 30000; ++round) {
        const std::string text = round % 2 ? RandomDataText(random) : RandomMarkText(random);
        store.Load(text);
        const std::vector<std::string> expected = reference::Records(text);
        ASSERT_EQ(RecordsOfStore(), expected) << "text: " << text;
        ASSERT_EQ(store.DataText(), reference::DeleteClosingMarks(text));

        store.ConvertCharacters();
        for (int i = 0; i < store.GetCount(); ++i) {
            const std::string record =
                reference::MacRomanToWindows1252(expected[static_cast<std::size_t>(i)]);
            ASSERT_EQ(store.RecordText(i), record);
            ASSERT_EQ(store.GetCondition(i), reference::Field(record, "art=@")) << record;
            ASSERT_EQ(store.GetCountry(i), reference::Field(record, "land=@")) << record;
            ASSERT_EQ(store.GetLocation(i), reference::Field(record, "ort=@")) << record;
            ASSERT_EQ(store.GetTemperature(i), reference::Field(record,
                                                                "t\xB0"
                                                                "C=@"))
                << record;
            ASSERT_EQ(store.GetLocationId(i), reference::Integer(reference::Field(record, "ortID=@")))
                << record;
            ASSERT_EQ(store.GetWeatherTypeId(i), reference::Integer(reference::Field(record, "artID=@")))
                << record;
            ASSERT_LE(store.FindLocationId(store.GetLocationId(i)), i);
        }
        ASSERT_EQ(store.GetDate(), expected.empty() ? "" : reference::Field(store.RecordText(0), "vd=@"));
        withRecords += !expected.empty();
        nested += expected.size() >= 2 && expected[0].size() > expected[1].size() &&
                  expected[0].ends_with(expected[1]);
    }
    // The generators must actually reach the interesting cases.
    EXPECT_GT(withRecords, 3000);
    EXPECT_GT(nested, 300);
}

TEST_F(WeatherDataStoreTest, RecordCheckAgreesWithTheLoader) {
    std::mt19937 random(1904);
    int withRecords = 0;
    for (int round = 0; round < 30000; ++round) {
        const std::string text = round % 2 ? RandomDataText(random) : RandomMarkText(random);
        const bool expected = !reference::Records(text).empty();
        ASSERT_EQ(CWeatherDataStore::HasRecords(text), expected) << "text: " << text;
        withRecords += expected;
    }
    EXPECT_GT(withRecords, 3000);
    for (const char* text :
         {"", "<", "<Dedaro>", "<x", "<</Dedaro>", "</<xDedaro>", "<xDe</daro>", "x<yDedaro>"})
        EXPECT_EQ(CWeatherDataStore::HasRecords(text), !reference::Records(text).empty()) << text;
}

TEST_F(WeatherDataStoreTest, FahrenheitFieldMatchesTheDefinition) {
    ASSERT_TRUE(settings::WriteFlag(settings::kCelsius, false));
    std::mt19937 random(4711);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomDataText(random);
        Load(text);
        const std::vector<std::string> expected = reference::Records(text);
        for (int i = 0; i < store.GetCount(); ++i) {
            const std::string record =
                reference::MacRomanToWindows1252(expected[static_cast<std::size_t>(i)]);
            ASSERT_EQ(store.GetTemperature(i), reference::Field(record,
                                                                "t\xB0"
                                                                "F=@"));
        }
    }
}

TEST_F(WeatherDataStoreTest, HostileTextsLoadInLinearSpace) {
    // A "<" every seven bytes and one end mark: every "<" starts a record that runs to the very end, so the
    // record texts add up to ~n^2/14 bytes (about 300 GB here). A loader that copied them, or an accessor
    // that searched each one, would not come back.
    const int starts = 300000;
    std::string text;
    // The piece is seven bytes long, exactly the step of the search, so no "<" is passed over.
    for (int i = 0; i < starts; ++i) text += "<ortID=";
    text += "@7@ ort=@Ulm@ Dedaro>";
    Load(text);
    ASSERT_EQ(store.GetCount(), starts);
    // "ortID=@" appears once, in the last repetition, so every record reads it.
    EXPECT_EQ(store.GetLocationId(0), 7);
    EXPECT_EQ(store.GetLocationId(starts - 1), 7);
    EXPECT_EQ(store.GetLocation(0), "Ulm");
    EXPECT_EQ(store.RecordText(starts - 1), "ortID=@7@ ort=@Ulm@ ");
    EXPECT_EQ(store.FindLocationId(7), 0);
    // An id that does not occur cannot end the search early, so this covers the full run over
    // 300000 records.
    EXPECT_EQ(store.FindLocationId(8), -1);

    // A run of key occurrences and "@" only.
    std::string keys = "<";
    for (int i = 0; i < 200000; ++i) keys += "vd=@";
    keys += "Dedaro>";
    Load(keys);
    ASSERT_EQ(store.GetCount(), 1);
    // The value begins behind the first "vd=@" and ends at the next "@", which closes the second
    // key, so "vd=" is left.
    EXPECT_EQ(store.GetDate(), "vd=");
}

TEST_F(WeatherDataStoreTest, ArbitraryBytesLoadWithoutHarm) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text(4 << 20, '\0');
    for (char& c : text) c = static_cast<char>(byte(random));
    // The cuts cover the whole 4 MiB, a single byte, an odd length just below 4096 and a third of
    // the text.
    for (std::size_t cut : {text.size(), std::size_t{1}, std::size_t{4095}, text.size() / 3}) {
        Load(std::string_view(text).substr(0, cut));
        for (int i = 0; i < store.GetCount(); ++i) {
            // An empty record ends the list, so none may ever be stored.
            EXPECT_FALSE(store.RecordText(i).empty());
            (void)store.GetWeatherText(i);
            (void)store.GetLocationId(i);
        }
        (void)store.FindLocationId(182);
        (void)store.GetDate();
    }
}

}  // namespace
