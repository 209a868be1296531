/*
 * Checks how a list of bundled cities is extended with cities from a CSV text. The list holds the
 * bundled cities first and the added ones after them in file order, and other code relies on that
 * boundary to tell them apart. An added city gets its id from its name and country, within a range
 * reserved above the bundled ids, so that editing the file does not renumber it. Malformed or
 * conflicting input yields no list but an error that names the file, and the last tests go through
 * such refusals.
 */
#include "dataserver/city_list.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace dataserver {
namespace {

SampleData Bundled() {
    std::string error;
    std::optional<SampleData> sample = SampleData::Parse(BundledSampleTables(), error);
    EXPECT_TRUE(sample) << error;
    return std::move(*sample);
}

// Parses the bundled tables afresh on each call, because CityList::Build takes the sample over.
// The error text is copied out whether or not the build succeeds.
std::optional<CityList> Build(const std::string& csv, std::string* errorOut = nullptr) {
    std::string error;
    std::optional<CityList> list = CityList::Build(Bundled(), csv, "my_cities.csv", error);
    if (errorOut) *errorOut = error;
    return list;
}

// Collects the added cities only, by starting at the index where the bundled ones end. The name
// alone is the key, so the names in a test's file must differ even across countries.
std::map<std::string, int> IdsByName(const CityList& list) {
    std::map<std::string, int> ids;
    for (std::size_t i = list.Sample().Cities().size(); i < list.Cities().size(); ++i)
        ids[list.Cities()[i].name] = list.Cities()[i].id;
    return ids;
}

// The two language columns are optional, and an empty field there means that the plain name is
// used. Each added city leaves at least one of them empty.
constexpr const char* kAdded =
    "# my own cities\n"
    "name,country,latitude,longitude,eng,cz\n"
    "Bad Ischl,AT,47.7115,13.6239,,\n"
    "Český Krumlov,CZ,48.8127,14.3175,Cesky Krumlov,\n"
    "Hallstatt,AT,47.5622,13.6493,,Halštat\n";

TEST(DataServerCityList, BundledCitiesFirstThenTheAddedOnesInFileOrder) {
    const std::optional<CityList> list = Build(kAdded);
    ASSERT_TRUE(list);
    const SampleData sample = Bundled();
    ASSERT_EQ(list->Cities().size(), sample.Cities().size() + 3);
    EXPECT_EQ(list->AddedCount(), 3u);
    for (std::size_t i = 0; i < sample.Cities().size(); ++i) {
        EXPECT_EQ(list->Cities()[i].id, sample.Cities()[i].id);
        EXPECT_EQ(list->CityName(i, "eng"), sample.CityName(sample.Cities()[i], "eng"));
    }
    const std::size_t first = sample.Cities().size();
    EXPECT_EQ(list->Cities()[first].name, "Bad Ischl");
    EXPECT_DOUBLE_EQ(list->Cities()[first + 1].latitude, 48.8127);
    EXPECT_DOUBLE_EQ(list->Cities()[first + 1].longitude, 14.3175);
    // Names per language where the file gives one, else the name.
    EXPECT_EQ(list->CityName(first + 1, "eng"), "Cesky Krumlov");
    // The file has no deu column at all, which falls back to the name just as an empty field does.
    EXPECT_EQ(list->CityName(first + 1, "deu"), "Český Krumlov");
    EXPECT_EQ(list->CityName(first + 2, "cz"), "Halštat");
    EXPECT_EQ(list->CityName(first + 2, "eng"), "Hallstatt");
    EXPECT_EQ(list->CountryName(first, "deu"), "Österreich");

    // An entirely empty text is a valid file without additions, unlike a single line break, which
    // is refused for lack of a header.
    const std::optional<CityList> none = Build("");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->AddedCount(), 0u);
}

TEST(DataServerCityList, AddedIdsStayAboveTheBundledOnesAndStableAcrossEdits) {
    const std::optional<CityList> list = Build(kAdded);
    ASSERT_TRUE(list);
    int largestBundled = 0;
    for (const City& city : list->Sample().Cities()) largestBundled = std::max(largestBundled, city.id);
    EXPECT_LT(largestBundled, kFirstAddedCityId);
    const std::map<std::string, int> ids = IdsByName(*list);
    for (const auto& [name, id] : ids) {
        EXPECT_GE(id, kFirstAddedCityId) << name;
        EXPECT_LE(id, kLastAddedCityId) << name;
        // Each id is the preferred one as long as no two cities in the file want the same; the
        // test on equal hashes covers the other case.
        EXPECT_EQ(id, PreferredAddedCityId(name, name == "Český Krumlov" ? "CZ" : "AT")) << name;
    }
    // Other lines moved, removed or added: each city keeps its id, so the frog keeps its default city.
    const std::optional<CityList> edited = Build(
        "name,country,latitude,longitude\n"
        "Gmunden,AT,47.9180,13.7993\n"
        "Hallstatt,AT,47.5622,13.6493\n"
        "Bad Ischl,AT,47.7115,13.6239\n");
    ASSERT_TRUE(edited);
    const std::map<std::string, int> editedIds = IdsByName(*edited);
    EXPECT_EQ(editedIds.at("Hallstatt"), ids.at("Hallstatt"));
    EXPECT_EQ(editedIds.at("Bad Ischl"), ids.at("Bad Ischl"));
    // The country is part of the identity.
    EXPECT_NE(PreferredAddedCityId("Hallstatt", "AT"), PreferredAddedCityId("Hallstatt", "DE"));
}

TEST(DataServerCityList, TwoAddedCitiesWithTheSameHashGetDifferentIds) {
    // Find two names whose preferred ids meet (a birthday search over generated names is quick).
    std::map<int, std::string> seen;
    std::string first;
    std::string second;
    // Runs until a name meets an id already seen. The ids come from a limited range, so a repeat
    // must turn up in the end.
    for (int n = 0; first.empty(); ++n) {
        const std::string name = "Dorf " + std::to_string(n);
        // When the id is taken, emplace inserts nothing and returns the entry that holds it, which
        // supplies the first name of the pair.
        const auto [it, inserted] = seen.emplace(PreferredAddedCityId(name, "DE"), name);
        if (!inserted) {
            first = it->second;
            second = name;
        }
    }
    const std::optional<CityList> list =
        Build("name,country,latitude,longitude\n" + first + ",DE,50.0,10.0\n" + second + ",DE,50.1,10.1\n");
    ASSERT_TRUE(list);
    const std::map<std::string, int> ids = IdsByName(*list);
    const int preferred = PreferredAddedCityId(first, "DE");
    EXPECT_EQ(ids.at(first), preferred);
    // The search for a free id goes upwards and wraps from the last id of the range to the first.
    // If both names prefer the last id, the second one gets kFirstAddedCityId.
    EXPECT_EQ(ids.at(second), preferred == kLastAddedCityId ? kFirstAddedCityId : preferred + 1)
        << "the later line takes the next free id";
}

TEST(DataServerCityList, FaultsInTheFileAreRefusedWithTheLine) {
    struct Case {
        std::string csv;
        const char* mentions;
    };
    const std::string header = "name,country,latitude,longitude\n";
    const Case cases[] = {
        {"\n", "no header"},
        {"name,country,lat,lon\nX,DE,1,2\n", "the header must be"},
        {"name,country,latitude,longitude,pt\nX,DE,1,2,Y\n", "the header must be"},
        {"name,country,latitude,longitude,eng,eng\nX,DE,1,2,Y,Z\n", "the header must be"},
        {header + "Atlantis,XX,1,2\n", "line 2: \"XX\" is not a country code"},
        {header + "Nordpol,de,90,0\n", "\"de\" is not a country code"},
        {header + "Zu weit,DE,90.5,0\n", "latitude must be"},
        {header + "Zu weit,DE,10,180.5\n", "latitude must be"},
        {header + "Keine Zahl,DE,north,10\n", "latitude must be"},
        {header + "Pluszeichen,DE,+50,10\n", "latitude must be"},
        {header + "\n# comment\nA,DE,1,2\nB,DE,1,2,3\n", "line 5: 5 fields"},
        {header + "Berlin,DE,52.52,13.405\n", "Berlin, DE is listed already"},
        {header + "Dorf,AT,47,13\nDorf,AT,47.1,13.1\n", "line 3: Dorf, AT is listed already"},
        {header + "a@b,DE,1,2\n", "name:"},
        {header + ",DE,1,2\n", "name: empty text"},
        {"name,country,latitude,longitude,deu\nDorf,DE,1,2,Dorf<1>\n", "deu:"},
        {header + "Ελλάδα,GR,38,23.7\n", "no Windows-1252 spelling"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Build(c.csv, &error)) << c.csv;
        // Looks for a fragment only, so the rest of the wording may change; the file's name must
        // be in each message.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_NE(error.find("my_cities.csv"), std::string::npos) << error;
    }
}

// Parsing accepts the id 100000, and it is Build that refuses it. The CSV text is empty, so the
// check applies even when no city is added.
TEST(DataServerCityList, ABundledIdInTheAddedRangeIsRefused) {
    SampleTables tables = BundledSampleTables();
    std::string cities(tables.cities);
    cities += "100000,Neustadt,DE,50.0,10.0,1,20\n";
    tables.cities = cities;
    std::string error;
    std::optional<SampleData> sample = SampleData::Parse(tables, error);
    ASSERT_TRUE(sample) << error;
    EXPECT_FALSE(CityList::Build(std::move(*sample), "", "cities", error));
    EXPECT_NE(error.find("range of added cities"), std::string::npos) << error;
}

}  // namespace
}  // namespace dataserver
