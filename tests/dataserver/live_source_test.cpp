// A refresh from the live source against a fake Open-Meteo on 127.0.0.1: batches, matching by position,
// the failures that keep the last good files, and the files that replace them.
#include "dataserver/live_refresh.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dataserver/record_writer.h"
#include "dataserver/source_http.h"
#include "tests/dataserver/fake_open_meteo.h"
#include "tests/dataserver/live_test_support.h"
#include "tests/support/xdg_sandbox.h"
#include "weather/weather_data_store.h"

namespace dataserver {
namespace {

using dataserver_test::FakeOpenMeteo;
using dataserver_test::Field;
using dataserver_test::Lines;

constexpr const char* kAgent = "plimbo-dataserver/test (+https://plimbo.norvant.example/)";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LiveSource : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The fake is on 127.0.0.1; a proxy from the environment of the machine would stand in between.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            unsetenv(name);
        }
        InitSourceHttp();
    }

    LiveSourceConfig Config(std::size_t batchSize = 100) const {
        LiveSourceConfig config;
        config.baseUrl = fake_.BaseUrl();
        config.userAgent = kAgent;
        config.timeout = std::chrono::seconds(30);
        config.batchSize = batchSize;
        return config;
    }

    static const CityList& AllCities() {
        static const CityList list = [] {
            std::string error;
            SampleData sample = *SampleData::Parse(BundledSampleTables(), error);
            return *CityList::Build(std::move(sample), "", "cities", error);
        }();
        return list;
    }

    // Berlin, Wellington and London: the places of the recorded answers.
    static CityList ThreePlaces() {
        std::string error;
        return *CityList::Build(dataserver_test::SampleWithCities({182, 340, 849}), "", "cities", error);
    }

    std::string Folder(const std::string& name) const {
        return plimbo_test::CurrentSandbox().Root().toStdString() + "/" + name;
    }

    FakeOpenMeteo fake_;
};

TEST_F(LiveSource, AsksInBatchesAndMatchesTheAnswersByPosition) {
    const std::span<const City> cities = AllCities().Cities();
    ASSERT_EQ(cities.size(), 465u);
    const RefreshResult result = FetchReadings(cities, Config(100), nullptr, nullptr);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.requests, 5);
    const auto requests = fake_.Requests();
    ASSERT_EQ(requests.size(), 5u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].places, i < 4 ? 100 : 65) << i;
        EXPECT_EQ(requests[i].path, "/v1/forecast");
        EXPECT_EQ(requests[i].current, "temperature_2m,weather_code,is_day");
        EXPECT_EQ(requests[i].timezone, "auto");
        EXPECT_EQ(requests[i].userAgent, kAgent);
    }
    ASSERT_EQ(result.readings.size(), cities.size());
    for (std::size_t i = 0; i < cities.size(); ++i) {
        const FakeOpenMeteo::Weather expected =
            FakeOpenMeteo::WeatherAt(cities[i].latitude, cities[i].longitude);
        EXPECT_DOUBLE_EQ(result.readings[i].celsius, expected.celsius) << cities[i].name;
        EXPECT_EQ(result.readings[i].weatherCode, expected.weatherCode) << cities[i].name;
        EXPECT_EQ(result.readings[i].isDay, expected.isDay) << cities[i].name;
    }

    // One place per request: the answer is an object, not a list.
    const RefreshResult single = FetchReadings(cities.subspan(0, 3), Config(1), nullptr, nullptr);
    ASSERT_TRUE(single.ok) << single.error;
    EXPECT_EQ(single.requests, 3);
}

TEST_F(LiveSource, EveryFailureOfABatchFailsTheRefreshAndSaysWhy) {
    struct Case {
        const char* what;
        FakeOpenMeteo::Answer answer;
        RefreshFailure failure;
        const char* mentions;
        std::optional<std::chrono::seconds> retryAfter;
    };
    const Case cases[] = {
        {"partial",
         FakeOpenMeteo::Reply(200, FakeOpenMeteo::Recording("partial.json")),
         RefreshFailure::kBrokenAnswer,
         "batch 2 of 3 (cities 4 to 6): the answer has 2 places where 3 were asked",
         {}},
        {"broken JSON",
         FakeOpenMeteo::Reply(200, FakeOpenMeteo::Recording("broken.json")),
         RefreshFailure::kBrokenAnswer,
         "batch 2 of 3 (cities 4 to 6): the answer is no JSON",
         {}},
        {"429",
         FakeOpenMeteo::Reply(429, FakeOpenMeteo::Recording("rate_limited.json"), {{"Retry-After", "120"}}),
         RefreshFailure::kRateLimited,
         "HTTP 429 (Minutely API request limit exceeded. Please try again in one minute.), retry after 2 min",
         std::chrono::seconds(120)},
        {"429 without a wait",
         FakeOpenMeteo::Reply(429, "{}"),
         RefreshFailure::kRateLimited,
         "batch 2 of 3 (cities 4 to 6): HTTP 429",
         {}},
        {"500",
         FakeOpenMeteo::Reply(500, "Internal Server Error"),
         RefreshFailure::kServerError,
         "batch 2 of 3 (cities 4 to 6): HTTP 500",
         {}},
        {"503", FakeOpenMeteo::Reply(503, "", {{"Retry-After", "30"}}), RefreshFailure::kServerError,
         "HTTP 503", std::chrono::seconds(30)},
        {"400",
         FakeOpenMeteo::Reply(400, FakeOpenMeteo::Recording("error_400.json")),
         RefreshFailure::kRefused,
         "HTTP 400 (Cannot initialize WeatherVariable",
         {}},
        {"too large",
         FakeOpenMeteo::Reply(200, std::string(17 * 1024 * 1024, ' ')),
         RefreshFailure::kBrokenAnswer,
         "the answer is larger than",
         {}},
    };
    const std::span<const City> cities = AllCities().Cities().subspan(0, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeOpenMeteo fake;
        fake.Script({FakeOpenMeteo::Assembled(), c.answer, FakeOpenMeteo::Assembled()});
        LiveSourceConfig config = Config(3);
        config.baseUrl = fake.BaseUrl();
        const RefreshResult result = FetchReadings(cities, config, nullptr, nullptr);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_NE(result.error.find(c.mentions), std::string::npos) << result.error;
        EXPECT_EQ(result.retryAfter, c.retryAfter);
        EXPECT_TRUE(result.readings.empty());
        EXPECT_EQ(result.requests, 2) << "the refresh ends at the batch that failed";
        EXPECT_EQ(fake.Requests().size(), 2u);
    }
}

TEST_F(LiveSource, ASlowAnswerTimesOutAndANoAnswerIsNoConnection) {
    fake_.Script({FakeOpenMeteo::Assembled(std::chrono::seconds(30))});
    LiveSourceConfig config = Config();
    config.timeout = std::chrono::milliseconds(200);
    const RefreshResult slow = FetchReadings(AllCities().Cities().subspan(0, 5), config, nullptr, nullptr);
    EXPECT_FALSE(slow.ok);
    EXPECT_EQ(slow.failure, RefreshFailure::kTimedOut);
    EXPECT_NE(slow.error.find("batch 1 of 1 (cities 1 to 5): no answer within 200 ms"), std::string::npos)
        << slow.error;

    // A port where nobody listens: bind one and close it again.
    std::string closed;
    {
        FakeOpenMeteo gone;
        closed = gone.BaseUrl();
    }
    config.baseUrl = closed;
    const RefreshResult refused = FetchReadings(AllCities().Cities().subspan(0, 5), config, nullptr, nullptr);
    EXPECT_EQ(refused.failure, RefreshFailure::kNoConnection);
    EXPECT_NE(refused.error.find("batch 1 of 1"), std::string::npos) << refused.error;
}

TEST_F(LiveSource, AStopEndsTheRefreshBetweenBatchesAndDuringAnAnswer) {
    std::atomic<bool> cancel{true};
    const RefreshResult before = FetchReadings(AllCities().Cities(), Config(), &cancel, nullptr);
    EXPECT_EQ(before.failure, RefreshFailure::kCancelled);
    EXPECT_EQ(before.requests, 0);

    // A pause between batches that is told to end ends the refresh.
    LiveSourceConfig paced = Config(100);
    paced.batchPause = std::chrono::hours(1);
    int pauses = 0;
    const RefreshResult stopped =
        FetchReadings(AllCities().Cities(), paced, nullptr, [&](std::chrono::milliseconds d) {
            EXPECT_EQ(d, std::chrono::hours(1));
            return ++pauses < 2;
        });
    EXPECT_EQ(stopped.failure, RefreshFailure::kCancelled);
    EXPECT_EQ(stopped.requests, 2);

    // During a slow answer: the flag set from another thread ends the request long before its time limit.
    FakeOpenMeteo slow;
    slow.Script({FakeOpenMeteo::Assembled(std::chrono::minutes(5))});
    LiveSourceConfig config = Config();
    config.baseUrl = slow.BaseUrl();
    config.timeout = std::chrono::minutes(10);
    cancel = false;
    std::thread stopper([&] {
        slow.WaitForRequests(1);
        cancel = true;
    });
    const RefreshResult during = FetchReadings(AllCities().Cities().subspan(0, 2), config, &cancel, nullptr);
    stopper.join();
    EXPECT_EQ(during.failure, RefreshFailure::kCancelled);
}

TEST_F(LiveSource, RecordsCarryTheRoundedReadingBothUnitsAgreeAndTheLocalDate) {
    const CityList three = ThreePlaces();  // in table order: Berlin, London, Wellington
    ASSERT_EQ(three.Cities().size(), 3u);
    const std::string answer = FakeOpenMeteo::Recording("three_places.json");
    // The recording is for Berlin, Wellington, London: ask in that order.
    std::vector<City> order = {three.Cities()[0], three.Cities()[2], three.Cities()[1]};
    ASSERT_EQ(order[1].name, "Wellington");
    fake_.Script({FakeOpenMeteo::Reply(200, answer)});
    const RefreshResult result = FetchReadings(order, Config(), nullptr, nullptr);
    ASSERT_TRUE(result.ok) << result.error;
    const std::vector<WeatherReading> readings = {result.readings[0], result.readings[2], result.readings[1]};
    const DataFiles files = BuildLiveDataFiles(three, readings);

    struct Expected {
        const char* file;
        std::size_t line;
        const char* id;
        const char* place;
        const char* condition;
        const char* type;
        const char* celsius;
        const char* fahrenheit;
        const char* date;
    };
    const Expected expected[] = {
        {"plimbo_deu.txt", 0, "182", "Berlin", "wolkig", "3", "21", "70", "01.06.2026"},
        {"plimbo_deu.txt", 1, "340", "London", "leichter Regen", "9", "16", "61", "01.06.2026"},
        {"plimbo_deu.txt", 2, "849", "Wellington", "klar", "2", "9", "48", "02.06.2026"},
        {"plimbo_eng.txt", 2, "849", "Wellington", "clear", "2", "9", "48", "2 June 2026"},
        {"plimbo_ug.txt", 0, "182", "Berlin", "k\xF6zepesen felh\xF6s", "3", "21", "70", "2026. 06. 01."},
        {"plimbo_cz.txt", 1, "340", "Lond\xFDn", "slab\xFD d\xE9st", "9", "16", "61", "1. 6. 2026"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.file) + " " + e.place);
        const std::vector<std::string> lines = Lines(files.at(e.file));
        ASSERT_EQ(lines.size(), 3u);
        const std::string& line = lines[e.line];
        EXPECT_EQ(Field(line, "ortID"), e.id);
        EXPECT_EQ(Field(line, "ort"), e.place);
        EXPECT_EQ(Field(line, "art"), e.condition);
        EXPECT_EQ(Field(line, "artID"), e.type);
        EXPECT_EQ(Field(line,
                        "t\xB0"
                        "C"),
                  e.celsius);
        EXPECT_EQ(Field(line,
                        "t\xB0"
                        "F"),
                  e.fahrenheit);
        EXPECT_EQ(Field(line, "vd"), e.date);
    }

    // Below zero, halves round away from zero, and Fahrenheit follows the rounded value.
    const std::pair<double, std::pair<int, int>> temperatures[] = {
        {-2.5, {-3, 27}}, {-0.4, {0, 32}}, {-17.6, {-18, 0}}, {36.6, {37, 99}}, {0.5, {1, 34}}};
    for (const auto& [reading, units] : temperatures) {
        std::vector<WeatherReading> cold(3, readings[0]);
        cold[0].celsius = reading;
        const std::string line = Lines(BuildLiveDataFiles(three, cold).at("plimbo_eng.txt"))[0];
        EXPECT_EQ(Field(line,
                        "t\xB0"
                        "C"),
                  std::to_string(units.first))
            << reading;
        EXPECT_EQ(Field(line,
                        "t\xB0"
                        "F"),
                  std::to_string(units.second))
            << reading;
    }
}

TEST_F(LiveSource, AFailedRefreshKeepsTheFilesAndAGoodOneReplacesAllOfThem) {
    const std::string folder = Folder("served");
    std::string error;
    int written = 0;
    const DataFiles sample = BuildDataFiles(AllCities().Sample());
    ASSERT_TRUE(WriteDataFiles(folder, sample, true, written, error)) << error;
    DirectoryDataFiles directory(folder);

    for (const FakeOpenMeteo::Answer& failure :
         {FakeOpenMeteo::Reply(500, "oops"),
          FakeOpenMeteo::Reply(200, FakeOpenMeteo::Recording("partial.json")),
          FakeOpenMeteo::Reply(429, "{}")}) {
        fake_.Script({FakeOpenMeteo::Assembled(), FakeOpenMeteo::Assembled(), failure});
        const RefreshResult result = RunRefresh(AllCities(), Config(), directory, nullptr, nullptr);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("batch 3 of 5"), std::string::npos) << result.error;
        for (const auto& [name, bytes] : sample) EXPECT_EQ(ReadFile(folder + "/" + name), bytes) << name;
        EXPECT_FALSE(directory.LastReplaced());
    }

    const RefreshResult result = RunRefresh(AllCities(), Config(), directory, nullptr, nullptr);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(directory.LastReplaced());
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == kRefreshStampName) continue;
        ++files;
        EXPECT_TRUE(sample.count(name)) << "no temporary file is left: " << name;
        const std::string bytes = ReadFile(entry.path().string());
        EXPECT_NE(bytes, sample.at(name)) << name;
        CMacRomanWeatherStore store;
        store.Load(bytes);
        store.ConvertCharacters();
        ASSERT_EQ(store.GetCount(), 465) << name;
        EXPECT_EQ(store.GetLocationId(0), AllCities().Cities()[0].id);
        const City& first = AllCities().Cities()[0];
        const bool nextDay =
            FakeOpenMeteo::WeatherAt(first.latitude, first.longitude).time.starts_with("2026-06-02");
        EXPECT_EQ(store.GetDate(), FormatDataDate(*FindDataFileLanguage(name), 2026, 6, nextDay ? 2 : 1))
            << name;
    }
    EXPECT_EQ(files, 10u);
}

TEST_F(LiveSource, ReadersSeeTheOldFileOrTheNewOneNeverAMixture) {
    const std::string folder = Folder("atomic");
    std::string error;
    int written = 0;
    const std::string before = BuildDataFiles(AllCities().Sample()).at("plimbo_deu.txt");
    ASSERT_TRUE(WriteDataFiles(folder, BuildDataFiles(AllCities().Sample()), true, written, error));
    DirectoryDataFiles directory(folder);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const std::optional<std::string> file = directory.Read("plimbo_deu.txt");
            if (!file || (*file != before && Lines(*file).size() != 465)) ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 5; ++i) {
        const RefreshResult result = RunRefresh(AllCities(), Config(), directory, nullptr, nullptr);
        ASSERT_TRUE(result.ok) << result.error;
    }
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

TEST(DataServerFileStore, AFailedWriteLeavesEveryOldFileInPlace) {
    const std::string folder = plimbo_test::CurrentSandbox().Root().toStdString() + "/full";
    DataFiles old;
    DataFiles replacement;
    for (const DataFileLanguage& language : DataFileLanguages()) {
        old[std::string(language.fileName)] = "old " + std::string(language.column);
        replacement[std::string(language.fileName)] = "new " + std::string(language.column);
    }
    std::string error;
    int written = 0;
    ASSERT_TRUE(WriteDataFiles(folder, old, true, written, error)) << error;
    // A folder in the way of one temporary file (this process's name for it) makes writing it fail, as a full
    // disk would.
    const std::string temporary = ".plimbo_nl.txt." + std::to_string(getpid()) + ".new";
    std::filesystem::create_directory(folder + "/" + temporary);
    EXPECT_FALSE(WriteDataFiles(folder, replacement, true, written, error));
    EXPECT_NE(error.find(temporary), std::string::npos) << error;
    EXPECT_EQ(written, 0);
    for (const auto& [name, bytes] : old) EXPECT_EQ(ReadFile(folder + "/" + name), bytes) << name;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, old.size() + 1) << "the temporary files written before are removed again";
}

TEST(DataServerSchedule, WaitsThePeriodAfterASuccessAndBacksOffAfterFailures) {
    using std::chrono::milliseconds;
    using std::chrono::minutes;
    using std::chrono::seconds;
    const RefreshSchedule hourly = ScheduleForPeriod(std::chrono::hours(1));
    EXPECT_EQ(hourly.jitter, minutes(5));
    EXPECT_EQ(hourly.firstRetry, minutes(5));
    struct Case {
        bool ok;
        int failures;
        std::optional<seconds> retryAfter;
        double random;
        milliseconds expected;
    };
    const Case cases[] = {
        {true, 0, {}, 0.0, minutes(60)},
        {true, 0, {}, 1.0, minutes(65)},
        {true, 0, {}, 0.5, milliseconds(minutes(60)) + seconds(150)},
        {true, 0, seconds(7200), 0.0, minutes(60)},  // only failures heed Retry-After
        {false, 1, {}, 0.0, minutes(5)},
        {false, 2, {}, 0.0, minutes(10)},
        {false, 3, {}, 0.0, minutes(20)},
        {false, 4, {}, 0.0, minutes(40)},
        {false, 5, {}, 0.0, minutes(60)},
        {false, 50, {}, 0.0, minutes(60)},
        {false, 1000000, {}, 1.0, minutes(65)},
        {false, 1, seconds(60), 0.0, minutes(5)},
        {false, 1, seconds(1800), 0.0, minutes(30)},
        {false, 1, seconds(3 * 86400), 0.0, std::chrono::hours(24)},
        {false, 1, {}, -3.0, minutes(5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextRefreshDelay(hourly, c.ok, c.failures, c.retryAfter, c.random), c.expected)
            << c.ok << " " << c.failures << " " << c.random;
    }
    // Short periods for tests: never a tight loop.
    const RefreshSchedule fast = ScheduleForPeriod(milliseconds(0));
    EXPECT_GE(NextRefreshDelay(fast, false, 1, {}, 0.0), milliseconds(100));
    EXPECT_GE(NextRefreshDelay(fast, true, 0, {}, 0.0), milliseconds(100));
}

TEST(DataServerSchedule, ThePublicApisLimitsSetThePeriodAndThePace) {
    EXPECT_EQ(DefaultPublicPeriod(10), std::chrono::seconds(3600));
    EXPECT_EQ(DefaultPublicPeriod(333), std::chrono::seconds(3600));
    // 465 cities an hour would be 11 160 calls a day, more than the 10 000 the free API allows.
    EXPECT_EQ(DefaultPublicPeriod(465), std::chrono::seconds(5022));
    EXPECT_LE(465 * 86400 / DefaultPublicPeriod(465).count(), kPublicCallsPerDay * 4 / 5);
    EXPECT_EQ(PublicBatchPause(465, 100), std::chrono::milliseconds(0));
    EXPECT_EQ(PublicBatchPause(2000, 100), std::chrono::milliseconds(12000));
}

TEST(DataServerSchedule, RetryAfterIsSecondsOrADate) {
    const long long now = 1780000000;  // 2026-05-28
    EXPECT_EQ(ParseRetryAfter("120", now), std::chrono::seconds(120));
    EXPECT_EQ(ParseRetryAfter("0", now), std::chrono::seconds(0));
    EXPECT_EQ(ParseRetryAfter("Thu, 28 May 2026 20:26:40 GMT", now), std::chrono::seconds(0));
    EXPECT_EQ(ParseRetryAfter("Thu, 28 May 2026 20:36:40 GMT", now), std::chrono::seconds(600));
    EXPECT_FALSE(ParseRetryAfter("-5", now));
    EXPECT_FALSE(ParseRetryAfter("soon", now));
    EXPECT_FALSE(ParseRetryAfter("", now));
}

TEST(DataServerSchedule, DurationsReadAsALogLineSaysThem) {
    using namespace std::chrono;
    EXPECT_EQ(DescribeDuration(milliseconds(250)), "250 ms");
    EXPECT_EQ(DescribeDuration(seconds(12)), "12 s");
    EXPECT_EQ(DescribeDuration(minutes(5)), "5 min");
    EXPECT_EQ(DescribeDuration(seconds(5022)), "1 h 24 min");
    EXPECT_EQ(DescribeDuration(hours(2)), "2 h");
}

}  // namespace
}  // namespace dataserver
