#include "dataserver/place_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "dataserver/data_files.h"
#include "dataserver/live_data_files.h"
#include "dataserver/sample_tables.h"

namespace {

using dataserver::CityList;
using dataserver::PlaceService;
using dataserver::SourceRequest;
using dataserver::SourceResponse;
using nlohmann::json;

std::shared_ptr<const CityList> BundledCities() {
    std::string error;
    auto sample = dataserver::SampleData::Parse(dataserver::BundledSampleTables(), error);
    auto list = CityList::Build(std::move(*sample), {}, "cities", error);
    return std::make_shared<const CityList>(std::move(*list));
}

std::string QueryValue(const std::string& url, const std::string& name) {
    const std::size_t at = url.find(name + "=");
    if (at == std::string::npos) return {};
    const std::size_t start = at + name.size() + 1;
    return url.substr(start, url.find('&', start) - start);
}

// A geocoder on a table: Leeds (2644688, a bundled city) and Hebden Bridge (2647310) in every language,
// Hódmezővásárhely (720292) with a letter the code page lacks, Thimphu (1252416) in a country the sample does
// not know, named in Cyrillic in most languages.
class FakeGeocoder {
public:
    SourceResponse operator()(const SourceRequest& request) {
        requests.push_back(request.url);
        SourceResponse response;
        if (down) return response;  // kFailed
        response.outcome = SourceResponse::Outcome::kAnswered;
        response.status = status;
        if (!body.empty()) {
            response.body = body;
            return response;
        }
        const std::string language = QueryValue(request.url, "language");
        if (request.url.find("/v1/search?") != std::string::npos) {
            const std::string name = QueryValue(request.url, "name");
            json results = json::array();
            if (name.rfind("Lee", 0) == 0) results.push_back(Leeds(language));
            if (name.rfind("Heb", 0) == 0) results.push_back(Hebden(language));
            response.body = json{{"results", results}, {"generationtime_ms", 0.5}}.dump();
            if (results.empty()) response.body = R"({"generationtime_ms":0.4})";
        } else {
            const std::string id = QueryValue(request.url, "id");
            const std::map<std::string, json (*)(const std::string&)> places = {
                {"2644688", &Leeds}, {"2647310", &Hebden}, {"720292", &Hodmezo}, {"1252416", &Thimphu}};
            if (const auto place = places.find(id); place != places.end()) {
                response.body = place->second(language).dump();
            } else {
                response.status = 400;
                response.body = R"({"error":true,"reason":"Not found"})";
            }
        }
        return response;
    }

    static json Leeds(const std::string& language) {
        return {{"id", 2644688},
                {"name", "Leeds"},
                {"latitude", 53.79648},
                {"longitude", -1.54785},
                {"country_code", "GB"},
                {"timezone", "Europe/London"},
                {"population", 455123},
                {"country", language == "de" ? "Vereinigtes Königreich" : "United Kingdom"},
                {"admin1", "England"}};
    }
    static json Hebden(const std::string& language) {
        return {{"id", 2647310},
                {"name", "Hebden Bridge"},
                {"latitude", 53.7413},
                {"longitude", -2.0127},
                {"country_code", "gb"},
                {"timezone", "Europe/London"},
                {"country", language == "de" ? "Vereinigtes Königreich" : "United Kingdom"},
                {"admin1", "England"}};
    }
    static json Hodmezo(const std::string&) {
        return {{"id", 720292},       {"name", "Hódmezővásárhely"}, {"latitude", 46.4181},
                {"longitude", 20.33}, {"country_code", "HU"},       {"country", "Hungary"}};
    }
    static json Thimphu(const std::string& language) {
        const bool latin = language == "en" || language == "de";
        return {{"id", 1252416},        {"name", latin ? "Thimphu" : "Тхимпху"},
                {"latitude", 27.4661},  {"longitude", 89.6419},
                {"country_code", "BT"}, {"country", latin ? "Bhutan" : "Бутан"}};
    }

    std::vector<std::string> requests;
    bool down = false;
    int status = 200;
    std::string body;  // set: every answer is this
};

class PlaceServiceTest : public testing::Test {
protected:
    std::unique_ptr<PlaceService> MakeService(PlaceService::Config config = {}) {
        config.geocoderUrl = "http://geocoder.test";
        config.fetch = [this](const SourceRequest& request) { return geocoder(request); };
        config.log = [this](std::string_view line) { log.emplace_back(line); };
        return std::make_unique<PlaceService>(cities, folder.path().toStdString(), config);
    }
    static json Json(const PlaceService::Reply& reply) { return json::parse(reply.body); }

    QTemporaryDir folder;
    std::shared_ptr<const CityList> cities = BundledCities();
    FakeGeocoder geocoder;
    std::vector<std::string> log;
};

TEST_F(PlaceServiceTest, SearchAnswersTheGeocodersPlacesAndCachesThem) {
    auto service = MakeService();
    const auto reply = service->Search("Lee", "deu", "127.0.0.1");
    ASSERT_EQ(reply.status, 200) << reply.body;
    const json places = Json(reply)["places"];
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0]["id"], 2644688);
    EXPECT_EQ(places[0]["name"], "Leeds");
    EXPECT_EQ(places[0]["region"], "England");
    EXPECT_EQ(places[0]["country"], "Vereinigtes Königreich");
    EXPECT_EQ(places[0]["country_code"], "GB");
    ASSERT_EQ(geocoder.requests.size(), 1u);
    EXPECT_EQ(geocoder.requests[0],
              "http://geocoder.test/v1/search?name=Lee&count=10&language=de&format=json");

    EXPECT_EQ(service->Search("  Lee ", "de", "127.0.0.2").body, reply.body);
    EXPECT_EQ(geocoder.requests.size(), 1u) << "the same search is answered from the cache";
    EXPECT_EQ(Json(service->Search("Zzyzx", "eng", "127.0.0.1"))["places"].size(), 0u);
}

TEST_F(PlaceServiceTest, SearchRefusesBadNamesAndSaysWhenTheGeocoderFails) {
    auto service = MakeService();
    const std::string cases[] = {"",
                                 "   ",
                                 std::string(101, 'a'),
                                 "Le\x01"
                                 "eds",
                                 "\xC3",
                                 "\xC0\x80",
                                 "a\tb\x7F"};
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        const auto reply = service->Search(name, "eng", "127.0.0.1");
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(Json(reply).contains("error"));
    }
    EXPECT_TRUE(geocoder.requests.empty());
    EXPECT_EQ(service->Search("Пермь", "eng", "127.0.0.1").status, 200) << "a name in any script is searched";

    geocoder.down = true;
    EXPECT_EQ(service->Search("Leeds", "eng", "127.0.0.1").status, 502);
    geocoder.down = false;
    for (const std::string body :
         {"<html>portal</html>", R"({"results":7})", R"([1,2])", R"({"error":true,"reason":"x"})"}) {
        SCOPED_TRACE(body);
        geocoder.body = body;
        EXPECT_EQ(
            service->Search("Leeds " + std::to_string(geocoder.requests.size()), "eng", "127.0.0.1").status,
            502);
    }
    EXPECT_FALSE(log.empty()) << "a failure is logged";
}

TEST_F(PlaceServiceTest, SearchesAreLimitedPerClientAndInAll) {
    PlaceService::Config config;
    config.searchesPerClient = 3;
    config.geocoderCallsInAll = 5;
    auto service = MakeService(config);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(service->Search("Lee" + std::to_string(i), "eng", "10.0.0.1").status, 200);
    EXPECT_EQ(service->Search("Lee9", "eng", "10.0.0.1").status, 429);
    EXPECT_EQ(service->Search("Lee0", "eng", "10.0.0.1").status, 200) << "cached answers cost nothing";
    EXPECT_EQ(service->Search("Lee5", "eng", "10.0.0.2").status, 200);
    EXPECT_EQ(service->Search("Lee6", "eng", "10.0.0.2").status, 200);
    EXPECT_EQ(service->Search("Lee7", "eng", "10.0.0.3").status, 503)
        << "the geocoder is asked 5 times an hour";
    EXPECT_EQ(geocoder.requests.size(), 5u);
}

TEST_F(PlaceServiceTest, AnAddedPlaceGetsAStableIdNamesInEveryLanguageAndSurvivesARestart) {
    int notifiedId = -1;
    std::size_t notifiedCount = 0;
    {
        auto service = MakeService();
        service->OnChanged([&](std::shared_ptr<const CityList> list, int id) {
            notifiedId = id;
            notifiedCount = list->Cities().size();
        });
        const auto bundled = service->Add({{"id", "2644688"}}, "127.0.0.1");
        ASSERT_EQ(bundled.status, 200) << "Leeds is a bundled city: " << bundled.body;
        EXPECT_EQ(Json(bundled)["added"], false);
        geocoder.requests.clear();
        const auto reply = service->Add({{"id", "2647310"}}, "127.0.0.1");
        ASSERT_EQ(reply.status, 201) << reply.body;
        const int id = Json(reply)["id"];
        EXPECT_EQ(id, dataserver::PreferredAddedCityId("Hebden Bridge", "GB"));
        EXPECT_EQ(notifiedId, id);
        EXPECT_EQ(notifiedCount, cities->Cities().size() + 1);
        EXPECT_EQ(geocoder.requests.size(), 10u) << "one look-up per language";
        EXPECT_EQ(service->Add({{"id", "2647310"}}, "127.0.0.1").status, 200) << "added once only";
        EXPECT_EQ(geocoder.requests.size(), 10u);
    }
    auto restarted = MakeService();
    const auto list = restarted->Cities();
    ASSERT_EQ(list->Cities().size(), cities->Cities().size() + 1);
    const std::size_t last = list->Cities().size() - 1;
    EXPECT_EQ(list->Cities()[last].id, dataserver::PreferredAddedCityId("Hebden Bridge", "GB"));
    EXPECT_EQ(list->CityName(last, "deu"), "Hebden Bridge");
    EXPECT_EQ(list->CountryName(last, "deu"), cities->Sample().CountryName("GB", "deu"))
        << "a country the data files know keeps its own names";

    // The place is a city of every data file, with its id.
    std::vector<dataserver::WeatherReading> readings(list->Cities().size(), {12.4, 61, true, 2027, 1, 2});
    const dataserver::DataFiles files = dataserver::BuildLiveDataFiles(*list, readings);
    for (const auto& language : dataserver::DataFileLanguages()) {
        SCOPED_TRACE(std::string(language.fileName));
        const std::string& text = files.at(std::string(language.fileName));
        EXPECT_NE(text.find("ortID=@" + std::to_string(list->Cities()[last].id) + "@ ort=@Hebden Bridge@"),
                  std::string::npos);
    }
}

TEST_F(PlaceServiceTest, NamesOutsideTheCodePageBecomeReadableAndUnknownCountriesBringTheirNames) {
    auto service = MakeService();
    ASSERT_EQ(service->Add({{"id", "1252416"}}, "127.0.0.1").status, 201);
    ASSERT_EQ(service->Add({{"id", "720292"}}, "127.0.0.1").status, 201);
    const auto list = service->Cities();
    const std::size_t thimphu = list->Cities().size() - 2;
    const std::size_t hodmezo = list->Cities().size() - 1;
    EXPECT_EQ(list->CityName(thimphu, "deu"), "Thimphu");
    EXPECT_EQ(list->CityName(thimphu, "pl"), "Thimphu") << "Cyrillic falls back to the English name";
    EXPECT_EQ(list->CountryName(thimphu, "deu"), "Bhutan");
    EXPECT_EQ(list->CountryName(thimphu, "cz"), "Bhutan");
    EXPECT_EQ(list->CityName(hodmezo, "ug"), "Hódmezővásárhely") << "transliterated only when written";
    std::vector<dataserver::WeatherReading> readings(list->Cities().size(), {-3, 71, false, 2027, 1, 2});
    const dataserver::DataFiles files = dataserver::BuildLiveDataFiles(*list, readings);
    EXPECT_NE(files.at("plimbo_pl.txt").find("ort=@Thimphu@ land=@Bhutan@"), std::string::npos);
    EXPECT_NE(files.at("plimbo_ug.txt")
                  .find("ort=@H\xF3"
                        "dmez\xF6"
                        "v\xE1"
                        "s\xE1"
                        "rhely@"),
              std::string::npos);
}

TEST_F(PlaceServiceTest, AddingRefusesBadInputAndAFullList) {
    auto service = MakeService();
    const std::map<std::string, std::string> bad[] = {
        {},
        {{"id", "abc"}},
        {{"id", "-4"}},
        {{"id", "2644688x"}},
        {{"name", "Here"}, {"country", "DE"}, {"latitude", "52.1"}},
        {{"name", "Here"}, {"country", "XX"}, {"latitude", "52.1"}, {"longitude", "13"}},
        {{"name", "Here"}, {"country", "DE"}, {"latitude", "91"}, {"longitude", "13"}},
        {{"name", "Here"}, {"country", "DE"}, {"latitude", "nan"}, {"longitude", "13"}},
        {{"name", "Здесь"}, {"country", "DE"}, {"latitude", "52"}, {"longitude", "13"}},
        {{"name", std::string(300, 'x')}, {"country", "DE"}, {"latitude", "52"}, {"longitude", "13"}},
    };
    for (const auto& form : bad) {
        const auto reply = service->Add(form, "127.0.0.1");
        EXPECT_EQ(reply.status, 400) << reply.body;
    }
    EXPECT_EQ(service->Add({{"id", "999"}}, "127.0.0.1").status, 404) << "a place the geocoder does not know";
    geocoder.down = true;
    EXPECT_EQ(service->Add({{"id", "2647310"}}, "127.0.0.1").status, 502);
    geocoder.down = false;

    // By coordinates, up to the limit.
    for (std::size_t i = 0; i < dataserver::PlaceStore::kMostPlaces; ++i) {
        const auto reply = service->Add({{"name", "Hof " + std::to_string(i)},
                                         {"country", "DE"},
                                         {"latitude", std::to_string(10 + i * 0.1)},
                                         {"longitude", "8.5"}},
                                        "127.0.0.1");
        ASSERT_EQ(reply.status, 201) << i << reply.body;
    }
    const auto full = service->Add(
        {{"name", "Hof X"}, {"country", "DE"}, {"latitude", "-10"}, {"longitude", "8"}}, "127.0.0.1");
    EXPECT_EQ(full.status, 409);
    EXPECT_EQ(service->Cities()->Cities().size(),
              cities->Cities().size() + dataserver::PlaceStore::kMostPlaces);
}

TEST_F(PlaceServiceTest, OnlyAddedPlacesCanBeRemovedAndTheRemovalLasts) {
    auto service = MakeService();
    const int id = Json(service->Add({{"id", "2647310"}}, "127.0.0.1"))["id"];
    EXPECT_EQ(service->Remove(std::to_string(cities->Cities()[0].id)).status, 403);
    EXPECT_EQ(service->Remove("123456").status, 404);
    EXPECT_EQ(service->Remove("x").status, 400);
    EXPECT_EQ(service->Remove(std::to_string(id)).status, 200);
    EXPECT_EQ(service->Cities()->Cities().size(), cities->Cities().size());
    EXPECT_EQ(MakeService()->Cities()->Cities().size(), cities->Cities().size());
    EXPECT_EQ(Json(service->List())["places"].size(), 0u);
}

TEST_F(PlaceServiceTest, ABrokenPlacesFileIsKeptAsideAndNothingIsLost) {
    const std::filesystem::path file =
        std::filesystem::path(folder.path().toStdString()) / "added_places.json";
    std::ofstream(file) << "{\"places\": [oops";
    auto service = MakeService();
    EXPECT_EQ(service->Cities()->Cities().size(), cities->Cities().size());
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log[0].find("cannot be read"), std::string::npos);
    std::ifstream aside(file.string() + ".damaged");
    std::stringstream kept;
    kept << aside.rdbuf();
    EXPECT_EQ(kept.str(), "{\"places\": [oops") << "the broken file is kept byte for byte";
    EXPECT_EQ(service->Add({{"id", "2647310"}}, "127.0.0.1").status, 201);
}

}  // namespace
