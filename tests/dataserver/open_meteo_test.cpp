#include "dataserver/open_meteo.h"

#include <gtest/gtest.h>

#include "tests/dataserver/fake_open_meteo.h"
#include "tests/dataserver/live_test_support.h"

namespace dataserver {
namespace {

using dataserver_test::BundledCities;
using dataserver_test::FakeOpenMeteo;

// The recorded answers are for Berlin, Wellington and London, asked in that order.
std::vector<City> ThreePlaces() {
    return BundledCities({182, 849, 340});
}

TEST(DataServerOpenMeteo, AsksForTheCurrentWeatherOfEveryPlaceInOrder) {
    const std::vector<City> cities = ThreePlaces();
    EXPECT_EQ(OpenMeteoRequestUrl("https://api.open-meteo.com", cities),
              "https://api.open-meteo.com/v1/forecast?latitude=52.5200,-41.2865,51.5074"
              "&longitude=13.4050,174.7762,-0.1278&current=temperature_2m,weather_code,is_day&timezone=auto");
}

TEST(DataServerOpenMeteo, ReadsEachPlaceOfARecordedAnswerByPosition) {
    const OpenMeteoAnswer answer =
        ReadOpenMeteoAnswer(FakeOpenMeteo::Recording("three_places.json"), ThreePlaces());
    ASSERT_TRUE(answer.ok) << answer.error;
    ASSERT_EQ(answer.readings.size(), 3u);
    struct Expected {
        double celsius;
        int code;
        bool isDay;
        int year, month, day;
    };
    const Expected expected[] = {
        {21.4, 2, true, 2026, 6, 1},   // Berlin, afternoon
        {8.6, 0, false, 2026, 6, 2},   // Wellington, just after midnight of the next local day
        {15.5, 61, true, 2026, 6, 1},  // London
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const WeatherReading& r = answer.readings[i];
        EXPECT_DOUBLE_EQ(r.celsius, expected[i].celsius) << i;
        EXPECT_EQ(r.weatherCode, expected[i].code) << i;
        EXPECT_EQ(r.isDay, expected[i].isDay) << i;
        EXPECT_EQ(r.year, expected[i].year) << i;
        EXPECT_EQ(r.month, expected[i].month) << i;
        EXPECT_EQ(r.day, expected[i].day) << i;
    }
}

TEST(DataServerOpenMeteo, OnePlaceComesAsAnObjectOfItsOwn) {
    const OpenMeteoAnswer answer =
        ReadOpenMeteoAnswer(FakeOpenMeteo::Recording("reykjavik_night.json"), BundledCities({365}));
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_DOUBLE_EQ(answer.readings[0].celsius, -2.5);
    EXPECT_EQ(answer.readings[0].weatherCode, 73);
    EXPECT_FALSE(answer.readings[0].isDay);
    EXPECT_EQ(answer.readings[0].month, 1);
    EXPECT_EQ(answer.readings[0].day, 15);

    const OpenMeteoAnswer berlin =
        ReadOpenMeteoAnswer(FakeOpenMeteo::Recording("one_place.json"), BundledCities({182}));
    ASSERT_TRUE(berlin.ok) << berlin.error;
    EXPECT_DOUBLE_EQ(berlin.readings[0].celsius, 21.4);
    // The same object asked for two places is half an answer.
    EXPECT_FALSE(
        ReadOpenMeteoAnswer(FakeOpenMeteo::Recording("one_place.json"), BundledCities({182, 340})).ok);
}

TEST(DataServerOpenMeteo, AnswersThatCannotBeTrustedAreRefusedWithTheReason) {
    const std::string three = FakeOpenMeteo::Recording("three_places.json");
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = three;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string body;
        const char* mentions;
    };
    const Case cases[] = {
        {FakeOpenMeteo::Recording("partial.json"), "the answer has 2 places where 3 were asked"},
        {FakeOpenMeteo::Recording("broken.json"), "no JSON"},
        {"", "no JSON"},
        {"<html>Proxy error</html>", "no JSON"},
        {"[]", "the answer has 0 places where 3 were asked"},
        {"42", "neither a list of places nor one place"},
        {FakeOpenMeteo::Recording("error_400.json"), "the source says: Cannot initialize WeatherVariable"},
        {FakeOpenMeteo::Recording("out_of_order.json"), "place 1 (Berlin): the answer is for -41.2500"},
        {FakeOpenMeteo::Recording("null_temperature.json"), "place 2 (Wellington): temperature_2m"},
        {FakeOpenMeteo::Recording("fahrenheit.json"), "not in degrees Celsius"},
        {replaced("\"temperature_2m\":21.4", "\"temperature_2m\":\"21.4\""),
         "place 1 (Berlin): temperature_2m"},
        {replaced("\"temperature_2m\":21.4", "\"temperature_2m\":1e300"), "implausible temperature"},
        {replaced("\"weather_code\":2,", "\"weather_code\":2.5,"), "no whole number"},
        {replaced("\"weather_code\":2,", ""), "weather_code"},
        {replaced("2026-06-01T14:15", "yesterday"), "the time is no date"},
        {replaced("2026-06-01T14:15", "2026-02-30T14:15"), "the time is no date"},
        {replaced("2026-06-01T14:15", "2026-6-1T14:15"), "the time is no date"},
        {replaced("\"current\":{", "\"now\":{"), "no \"current\" values"},
    };
    for (const Case& c : cases) {
        const OpenMeteoAnswer answer = ReadOpenMeteoAnswer(c.body, ThreePlaces());
        EXPECT_FALSE(answer.ok) << c.mentions;
        EXPECT_TRUE(answer.readings.empty()) << c.mentions;
        EXPECT_NE(answer.error.find(c.mentions), std::string::npos) << answer.error;
    }
}

TEST(DataServerOpenMeteo, ErrorReasonsArePrintableAndShort) {
    EXPECT_EQ(OpenMeteoErrorReason(FakeOpenMeteo::Recording("rate_limited.json")),
              "Minutely API request limit exceeded. Please try again in one minute.");
    EXPECT_EQ(OpenMeteoErrorReason("{\"error\":true,\"reason\":\"line\\nforged\\u001b[31m\"}"),
              "line?forged?[31m");
    EXPECT_EQ(OpenMeteoErrorReason("{\"error\":true}"), "(no reason given)");
    EXPECT_EQ(OpenMeteoErrorReason("{\"error\":true,\"reason\":\"" + std::string(500, 'x') + "\"}").size(),
              203u);
    EXPECT_EQ(OpenMeteoErrorReason(FakeOpenMeteo::Recording("three_places.json")), "");
    EXPECT_EQ(OpenMeteoErrorReason("not json"), "");
}

}  // namespace
}  // namespace dataserver
