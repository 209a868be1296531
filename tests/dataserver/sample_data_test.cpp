/*
 * Checks the sample weather data from two sides. The first tests parse the bundled tables once
 * each and look at the result: unique and fixed ids, weather types, coordinates, and names in the
 * different languages. The later ones start from the tiny hand-written Tables, which must parse as
 * they stand, and then damage one table at a time through a BrokenCase. SampleData::Parse gives an
 * empty result on failure and puts the reason in its error argument, so a broken case passes when
 * nothing is returned and the reason contains an expected piece of text.
 */
#include "dataserver/sample_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>

namespace dataserver {
namespace {

// Ten language columns. The count is tied to the loop in Row and to the literal rows in the broken
// cases: a column added here needs one more field in each of those, or they would be refused for
// their field count instead of for the intended reason.
constexpr const char* kLanguageHeader = "deu,eng,fr,it,cz,es,pl,ug,nl,dn";

// Builds one table line from the key and ten copies of the same text, one per language column.
// Row("date", "x") gives "date,x,x,x,x,x,x,x,x,x,x" and a line break.
std::string Row(const std::string& lead, const std::string& text) {
    std::string row = lead;
    for (int k = 0; k < 10; ++k) row += "," + text;
    return row + "\n";
}

// A small valid set of tables; each test breaks one thing in it.
struct Tables {
    // The comment line before the header shows that such lines are skipped. Id 182 and country DE
    // are what the broken cases refer to, so changing them here changes what those cases test.
    std::string cities =
        "# comment\nid,name,country,latitude,longitude,type,celsius\n182,Berlin,DE,52.52,13.405,1,21\n";
    // A header without rows is valid: a city needs no entry in the names table.
    std::string cityNames = std::string("id,name,") + kLanguageHeader + "\n";
    std::string countries = std::string("code,") + kLanguageHeader + "\n" + Row("DE", "Deutschland");
    std::string conditions;
    std::string texts = std::string("key,") + kLanguageHeader + "\n" + Row("date", "01.06.2026 (Beispiel)");

    // Types go in ascending order, which leaves "12," as the last row. The "missing type" case
    // depends on this, since it erases from the last "12," to the end of the text.
    Tables() {
        conditions = std::string("type,") + kLanguageHeader + "\n";
        for (int type = 1; type <= 12; ++type) conditions += Row(std::to_string(type), "Wetter");
    }
    SampleTables View() const { return {cities, cityNames, countries, conditions, texts}; }
};

// Uses EXPECT_TRUE because the ASSERT macros can't be used in a function that returns a value. A
// failure therefore doesn't stop the caller, and each one asserts the result again before it
// dereferences it.
std::optional<SampleData> Bundled() {
    std::string error;
    std::optional<SampleData> data = SampleData::Parse(BundledSampleTables(), error);
    EXPECT_TRUE(data) << error;
    return data;
}

TEST(DataServerSample, BundledSetParsesWithAFewHundredCitiesOfStableIds) {
    const auto data = Bundled();
    ASSERT_TRUE(data);
    EXPECT_GE(data->Cities().size(), 300u);
    std::set<int> ids;
    // insert() reports false in its second member when the id is already in the set, so a
    // duplicate fails and is named.
    for (const City& city : data->Cities()) EXPECT_TRUE(ids.insert(city.id).second) << city.id;

    // Ids are stored by users as their default city, so these never move.
    const std::pair<int, const char*> stable[] = {{182, "Berlin"}, {233, "Wien"},   {181, "München"},
                                                  {460, "Praha"},  {340, "London"}, {700, "New York"}};
    for (const auto& [id, name] : stable) {
        const City* city = nullptr;
        for (const City& c : data->Cities()) {
            if (c.id == id) city = &c;
        }
        // Stops here when the id is gone, because the next line dereferences the pointer.
        ASSERT_NE(city, nullptr) << id;
        EXPECT_EQ(city->name, name);
    }
}

TEST(DataServerSample, EveryWeatherTypeAndBothSignsOfTemperatureOccur) {
    const auto data = Bundled();
    ASSERT_TRUE(data);
    std::set<int> types;
    bool belowZero = false;
    for (const City& city : data->Cities()) {
        types.insert(city.weatherType);
        belowZero = belowZero || city.celsius < 0;
    }
    // Comparing whole sets catches a type that no city has as well as one outside 1 to 12.
    EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(belowZero);
}

TEST(DataServerSample, CoordinatesAreWhereTheCitiesAre) {
    const auto data = Bundled();
    ASSERT_TRUE(data);
    struct Place {
        int id;
        double latitude;
        double longitude;
    };
    // Independent figures (city centres); a live weather source asks for the weather at these points.
    const Place places[] = {{182, 52.52, 13.40},   {233, 48.21, 16.37},   {340, 51.51, -0.13},
                            {600, 40.42, -3.70},   {700, 40.71, -74.01},  {804, 35.68, 139.69},
                            {840, -33.87, 151.21}, {740, -22.91, -43.17}, {780, -33.92, 18.42}};
    for (const Place& place : places) {
        for (const City& city : data->Cities()) {
            if (city.id != place.id) continue;
            // A tenth of a degree of latitude is about 11 km: enough slack for a different idea of
            // the city centre, but too little for swapped coordinates or a lost minus sign at
            // these places.
            EXPECT_NEAR(city.latitude, place.latitude, 0.1) << city.name;
            EXPECT_NEAR(city.longitude, place.longitude, 0.1) << city.name;
        }
    }
}

TEST(DataServerSample, EveryLanguageHasEveryText) {
    const auto data = Bundled();
    ASSERT_TRUE(data);
    for (std::string_view language : kLanguageColumns) {
        EXPECT_NE(data->DateText(language).find("2026"), std::string::npos) << language;
        for (int type = 1; type <= 12; ++type) EXPECT_FALSE(data->Condition(type, language).empty());
        for (const City& city : data->Cities()) {
            EXPECT_FALSE(data->CountryName(city.country, language).empty())
                << city.country << " " << language;
            EXPECT_FALSE(data->CityName(city, language).empty());
        }
    }
}

TEST(DataServerSample, NamesAreLocalisedWhereALanguageHasItsOwn) {
    const auto data = Bundled();
    ASSERT_TRUE(data);
    const City* munich = nullptr;
    const City* berlin = nullptr;
    for (const City& c : data->Cities()) {
        if (c.id == 181) munich = &c;
        if (c.id == 182) berlin = &c;
    }
    ASSERT_TRUE(munich && berlin);
    EXPECT_EQ(data->CityName(*munich, "deu"), "München");
    EXPECT_EQ(data->CityName(*munich, "eng"), "Munich");
    EXPECT_EQ(data->CityName(*munich, "it"), "Monaco di Baviera");
    // French has no name of its own for Berlin, so the usual one must come back rather than an
    // empty text.
    EXPECT_EQ(data->CityName(*berlin, "fr"), "Berlin");
    EXPECT_EQ(data->CountryName("DE", "deu"), "Deutschland");
    EXPECT_EQ(data->CountryName("DE", "eng"), "Germany");
    EXPECT_EQ(data->CountryName("DE", "fr"), "Allemagne");
    EXPECT_EQ(data->Condition(1, "deu"), "sonnig");
    EXPECT_EQ(data->Condition(9, "deu"), "Regen");
}

TEST(DataServerSample, SmallValidTablesParse) {
    std::string error;
    // The temporary Tables lives until the end of this full expression, so its strings are still
    // there while Parse reads them.
    const auto data = SampleData::Parse(Tables().View(), error);
    ASSERT_TRUE(data) << error;
    ASSERT_EQ(data->Cities().size(), 1u);
    EXPECT_EQ(data->Cities()[0].id, 182);
    EXPECT_DOUBLE_EQ(data->Cities()[0].latitude, 52.52);
}

struct BrokenCase {
    const char* what;
    // A plain function pointer, so the lambdas below can't capture anything; all they may change
    // is the Tables they are given.
    void (*breakIt)(Tables&);
    const char* errorMentions;
};

// GoogleTest finds this through the namespace of BrokenCase and uses it to show the parameter.
// Without it a failure would list the raw bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.what;
}

class DataServerSampleBroken : public testing::TestWithParam<BrokenCase> {};

// Each case damages its own fresh Tables, so no damage carries over to the next. The search for
// errorMentions makes sure that the row was refused for the intended fault and not for some
// accidental second one.
TEST_P(DataServerSampleBroken, IsRefusedWithTheReason) {
    Tables tables;
    GetParam().breakIt(tables);
    std::string error;
    EXPECT_FALSE(SampleData::Parse(tables.View(), error));
    EXPECT_NE(error.find(GetParam().errorMentions), std::string::npos) << error;
}

// Most cases append a row that is valid but for one field. "183,Bonn,DE,50.7,7.1,13,20", for
// example, has a new id, a known country and good coordinates, so weather type 13 is all that can
// be refused. Keep new cases to a single fault as well.
INSTANTIATE_TEST_SUITE_P(
    Tables, DataServerSampleBroken,
    testing::Values(
        BrokenCase{"id twice", [](Tables& t) { t.cities += "182,Potsdam,DE,52.39,13.06,1,21\n"; },
                   "used twice"},
        BrokenCase{"unknown country", [](Tables& t) { t.cities += "183,Wien,AT,48.2,16.37,1,24\n"; }, "AT"},
        BrokenCase{"type 13", [](Tables& t) { t.cities += "183,Bonn,DE,50.7,7.1,13,20\n"; }, "weather type"},
        BrokenCase{"latitude", [](Tables& t) { t.cities += "183,Bonn,DE,95,7.1,1,20\n"; }, "latitude"},
        BrokenCase{"temperature", [](Tables& t) { t.cities += "183,Bonn,DE,50.7,7.1,1,20.5\n"; },
                   "temperature"},
        BrokenCase{"field count", [](Tables& t) { t.cities += "183,Bonn,DE,50.7,7.1,1\n"; }, "fields"},
        BrokenCase{"'@' ends a field", [](Tables& t) { t.cities += "183,B@nn,DE,50.7,7.1,1,20\n"; }, "B@nn"},
        BrokenCase{"'<' starts a record", [](Tables& t) { t.cities += "183,<Bonn,DE,50.7,7.1,1,20\n"; },
                   "<Bonn"},
        BrokenCase{"no 1252 spelling", [](Tables& t) { t.cities += "183,Москва,DE,55.7,37.6,1,20\n"; },
                   "U+041C"},
        BrokenCase{"header", [](Tables& t) { t.cities = "id,name,country\n"; }, "header"},
        BrokenCase{"missing type", [](Tables& t) { t.conditions.erase(t.conditions.rfind("12,")); },
                   "type 12"},
        BrokenCase{
            "empty country name",
            [](Tables& t) {
                // The code is followed by ten fields, the first of them empty. The field count is
                // thus right and the missing German name is what must be reported.
                t.countries +=
                    "AT,,Austria,Autriche,Austria,Rakousko,Austria,Austria,Ausztria,Oostenrijk,Østrig\n";
            },
            "empty"},
        BrokenCase{"city name for a wrong id", [](Tables& t) { t.cityNames += "182,Bonn,,,,,,,,,,\n"; },
                   "is \"Berlin\""},
        BrokenCase{"city name for no city", [](Tables& t) { t.cityNames += "999,Bonn,,,,,,,,,,\n"; },
                   "no city"},
        BrokenCase{"no date", [](Tables& t) { t.texts = std::string("key,") + kLanguageHeader + "\n"; },
                   "date"}),
    [](const testing::TestParamInfo<BrokenCase>& info) {
        // Test names may hold just letters, digits and underscores, so "id twice" becomes
        // "id_twice". Two descriptions that differ in punctuation alone would collide, and
        // GoogleTest refuses duplicate names.
        std::string name;
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
}  // namespace dataserver
