/*
 * Tests the table that turns WMO weather codes into the server's weather types and condition
 * texts. WmoWeatherOf finds the entry for a code, and WeatherTypeOf and ConditionTextOf then
 * choose from it by day or night and by language. The expected values stand in a table of their
 * own here, compared entry by entry. Further tests cover unknown codes, night scenes, whether the
 * texts can be encoded for a record, and agreement with the bundled sample data.
 */
#include "dataserver/wmo_weather.h"

#include <gtest/gtest.h>

#include <set>

#include "dataserver/data_text_encoding.h"
#include "dataserver/record_writer.h"
#include "dataserver/sample_data.h"

namespace dataserver {
namespace {

// Every code Open-Meteo documents, with the weather type by day and at night and the German and English
// texts by day and at night.
struct Expected {
    int code;
    int day;
    int night;
    // German is compared by day alone; there is no column here for its night text.
    const char* deuDay;
    const char* engDay;
    const char* engNight;
};
// Day and night differ where the sun would show: code 0 is type 1 by day and 2 at night, and code
// 80 goes from 10 to 9. For code 45 both are 4, since fog looks the same. The English text can
// differ too, as "sunny" and "clear" do for code 0.
constexpr Expected kEveryCode[] = {
    {0, 1, 2, "sonnig", "sunny", "clear"},
    {1, 2, 2, "heiter", "mostly sunny", "mostly clear"},
    {2, 3, 7, "wolkig", "partly cloudy", "partly cloudy"},
    {3, 7, 7, "bedeckt", "overcast", "overcast"},
    {45, 4, 4, "Nebel", "fog", "fog"},
    {48, 4, 4, "gefrierender Nebel", "freezing fog", "freezing fog"},
    {51, 9, 9, "leichter Nieselregen", "light drizzle", "light drizzle"},
    {53, 9, 9, "Nieselregen", "drizzle", "drizzle"},
    {55, 9, 9, "starker Nieselregen", "heavy drizzle", "heavy drizzle"},
    {56, 6, 6, "gefrierender Niesel", "freezing drizzle", "freezing drizzle"},
    {57, 6, 6, "gefrierender Niesel", "freezing drizzle", "freezing drizzle"},
    {61, 9, 9, "leichter Regen", "light rain", "light rain"},
    {63, 9, 9, "Regen", "rain", "rain"},
    {65, 9, 9, "starker Regen", "heavy rain", "heavy rain"},
    {66, 6, 6, "gefrierender Regen", "freezing rain", "freezing rain"},
    {67, 6, 6, "gefrierender Regen", "freezing rain", "freezing rain"},
    {71, 5, 5, "leichter Schneefall", "light snow", "light snow"},
    {73, 5, 5, "Schneefall", "snow", "snow"},
    {75, 5, 5, "starker Schneefall", "heavy snow", "heavy snow"},
    {77, 5, 5, "Schneegriesel", "snow grains", "snow grains"},
    {80, 10, 9, "leichte Regenschauer", "light showers", "light showers"},
    {81, 10, 9, "Regenschauer", "showers", "showers"},
    {82, 9, 9, "heftige Regenschauer", "heavy showers", "heavy showers"},
    {85, 8, 5, "Schneeschauer", "snow showers", "snow showers"},
    {86, 5, 5, "starke Schneeschauer", "heavy snow showers", "heavy snow showers"},
    {95, 11, 11, "Gewitter", "thunderstorm", "thunderstorm"},
    {96, 11, 11, "Gewitter mit Hagel", "thunderstorm with hail", "thunderstorm with hail"},
    {99, 11, 11, "Gewitter mit Hagel", "thunderstorm with hail", "thunderstorm with hail"},
};

TEST(DataServerWmo, EveryDocumentedCodeHasItsWeatherTypeAndTexts) {
    // Together with the lookups below this proves that both tables have the same codes. The sizes
    // are equal and each code listed here is found, so there is no room for an extra entry.
    ASSERT_EQ(WmoWeatherTable().size(), std::size(kEveryCode)) << "the table lists exactly these codes";
    for (const Expected& e : kEveryCode) {
        SCOPED_TRACE("WMO code " + std::to_string(e.code));
        const WmoWeather& weather = WmoWeatherOf(e.code);
        // An unknown code yields a substitute entry whose code is -1. This line therefore shows
        // that the code was really found.
        EXPECT_EQ(weather.code, e.code);
        EXPECT_EQ(WeatherTypeOf(weather, true), e.day);
        EXPECT_EQ(WeatherTypeOf(weather, false), e.night);
        EXPECT_EQ(ConditionTextOf(weather, true, "deu"), e.deuDay);
        EXPECT_EQ(ConditionTextOf(weather, true, "eng"), e.engDay);
        EXPECT_EQ(ConditionTextOf(weather, false, "eng"), e.engNight);
    }
}

TEST(DataServerWmo, UndocumentedCodesShowCloudsAndSaySo) {
    // Many of these lie right beside known codes, such as 44 before 45, 50 before 51 and 100 after
    // 99, so a lookup by range or nearest code would be caught. -1 is the substitute's own code
    // and must lead to it as well.
    for (const int code : {-1, 4, 10, 44, 50, 68, 69, 90, 98, 100, 1000}) {
        const WmoWeather& weather = WmoWeatherOf(code);
        EXPECT_EQ(weather.code, -1) << code;
        EXPECT_EQ(WeatherTypeOf(weather, true), 7) << code;
        EXPECT_EQ(WeatherTypeOf(weather, false), 7) << code;
        EXPECT_EQ(ConditionTextOf(weather, true, "deu"), "keine Angabe") << code;
        EXPECT_EQ(ConditionTextOf(weather, false, "eng"), "not reported") << code;
    }
    // A language without a column gives an empty text, even for a known code, and not the text of
    // another language.
    EXPECT_TRUE(ConditionTextOf(WmoWeatherOf(0), true, "pt").empty()) << "no such language column";
}

// The frog has no moon: whatever the code, a night never shows the sun in front (1) or behind a cloud
// (3, 8, 10); only the fair-weather scene 2 stands in for a clear night.
TEST(DataServerWmo, NightsShowNoSunBehindClouds) {
    // For example, code 2 is type 3 by day but 7 at night, and code 85 goes from 8 to 5.
    for (const WmoWeather& weather : WmoWeatherTable()) {
        const int night = WeatherTypeOf(weather, false);
        EXPECT_TRUE(night != 1 && night != 3 && night != 8 && night != 10) << weather.code;
    }
}

TEST(DataServerWmo, EveryTextFitsAWindows1252Record) {
    // Keeps pointers rather than copies, which relies on the table and the substitute entry
    // outliving the calls that return them.
    std::vector<const WmoWeather*> entries;
    for (const WmoWeather& weather : WmoWeatherTable()) entries.push_back(&weather);
    // The substitute for unknown codes isn't part of the table, but its texts are sent to users
    // just the same, so it is added by hand.
    entries.push_back(&WmoWeatherOf(-1));
    for (const WmoWeather* weather : entries) {
        // 1 to 12 is the range for which the sample data has condition texts.
        EXPECT_GE(weather->dayType, 1);
        EXPECT_LE(weather->dayType, 12);
        EXPECT_GE(weather->nightType, 1);
        EXPECT_LE(weather->nightType, 12);
        for (const bool isDay : {true, false}) {
            for (std::string_view language : kLanguageColumns) {
                const std::string_view text = ConditionTextOf(*weather, isDay, language);
                std::string bytes;
                std::string error;
                ASSERT_TRUE(EncodeFieldValue(text, bytes, error))
                    << weather->code << " " << language << ": " << error;
                // Being encodable isn't enough: no resulting byte may be one that
                // IsProgramConvertedByte reports. The cast matters where char is signed, since "ö"
                // is 0xF6 in Windows-1252 and would otherwise be passed on as a negative number.
                for (const char c : bytes)
                    EXPECT_FALSE(IsProgramConvertedByte(static_cast<unsigned char>(c)));
            }
        }
    }
}

// A city reads alike whether its weather comes from the sample or from the live source.
TEST(DataServerWmo, PlainKindsUseTheSamplesConditionTexts) {
    std::string error;
    const std::optional<SampleData> sample = SampleData::Parse(BundledSampleTables(), error);
    ASSERT_TRUE(sample) << error;
    // Pairs of WMO code and sample type, for codes whose text is the plain name of the type. Codes
    // 61, 63 and 65 are all type 9, but just 63 reads "Regen" as the sample does; the others add
    // "leichter" or "starker" and can't be listed here.
    const std::pair<int, int> sameAsSample[] = {{0, 1},  {1, 2},  {2, 3},   {45, 4}, {73, 5},
                                                {85, 8}, {63, 9}, {81, 10}, {95, 11}};
    for (const auto& [code, type] : sameAsSample) {
        // Checked first, so that a wrong pair is reported as such and not as ten differing texts.
        ASSERT_EQ(WeatherTypeOf(WmoWeatherOf(code), true), type) << code;
        for (std::string_view language : kLanguageColumns) {
            EXPECT_EQ(ConditionTextOf(WmoWeatherOf(code), true, language), sample->Condition(type, language))
                << code << " " << language;
        }
    }
}

}  // namespace
}  // namespace dataserver
