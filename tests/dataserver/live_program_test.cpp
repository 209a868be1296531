// plimbo-dataserver --source open-meteo as an administrator runs it: a child process that asks a fake
// Open-Meteo on 127.0.0.1 (directly, or through a real proxy named in its environment).
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "build_config.h"
#include "dataserver/city_list.h"
#include "dataserver/data_file_store.h"
#include "dataserver/data_files.h"
#include "tests/dataserver/fake_open_meteo.h"
#include "tests/dataserver/live_test_support.h"
#include "tests/dataserver/server_process.h"
#include "tests/support/xdg_sandbox.h"
#include "tests/transfer/support/test_servers.h"

namespace dataserver {
namespace {

using dataserver_test::FakeOpenMeteo;
using dataserver_test::Field;
using dataserver_test::Lines;
using dataserver_test::ServerProcess;

std::string SandboxPath(const std::string& name) {
    return plimbo_test::CurrentSandbox().Root().toStdString() + "/" + name;
}

const SampleData& Sample() {
    static const SampleData sample = [] {
        std::string error;
        return *SampleData::Parse(BundledSampleTables(), error);
    }();
    return sample;
}

std::string Get(const ServerProcess& server, const std::string& file) {
    httplib::Client client("127.0.0.1", server.Port());
    const auto res = client.Get(("/plimbo/" + file).c_str());
    return res && res->status == 200 ? res->body : std::string("(no answer)");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Live(const FakeOpenMeteo& fake, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--port", "0", "--source", "open-meteo", "--source-url", fake.BaseUrl()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Each record of a live file says what the fake reported for its city.
void ExpectLiveRecords(const std::string& file, std::size_t cities) {
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), cities);
    for (std::size_t i = 0; i < Sample().Cities().size(); ++i) {
        const City& city = Sample().Cities()[i];
        const FakeOpenMeteo::Weather weather = FakeOpenMeteo::WeatherAt(city.latitude, city.longitude);
        ASSERT_EQ(Field(lines[i], "ortID"), std::to_string(city.id));
        EXPECT_EQ(Field(lines[i],
                        "t\xB0"
                        "C"),
                  std::to_string(static_cast<int>(std::lround(weather.celsius))))
            << city.name;
        EXPECT_EQ(Field(lines[i], "vd"), weather.time.starts_with("2026-06-02") ? "02.06.2026" : "01.06.2026")
            << city.name;
    }
}

TEST(DataServerLiveProgram, ServesTheSampleUntilTheFirstCompleteAnswerThenTheLiveFiles) {
    FakeOpenMeteo fake;
    fake.Hold(true);
    ServerProcess server;
    ASSERT_TRUE(server.Start(Live(fake, {"--refresh-seconds", "3600"})));
    ASSERT_TRUE(fake.WaitForRequests(1));
    const DataFiles sample = BuildDataFiles(Sample());
    EXPECT_EQ(Get(server, "plimbo_deu.txt"), sample.at("plimbo_deu.txt"));

    httplib::Client client("127.0.0.1", server.Port());
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<a href=\"https://open-meteo.com/\">Weather data by Open-Meteo.com</a>"),
              std::string::npos);
    EXPECT_NE(page->body.find("https://creativecommons.org/licenses/by/4.0/\">CC BY 4.0</a>"),
              std::string::npos);
    EXPECT_EQ(page->body.find("bundled sample data set"), std::string::npos);

    fake.Hold(false);
    ASSERT_TRUE(server.WaitForErrors("refreshed 465 cities")) << server.Errors();
    ExpectLiveRecords(Get(server, "plimbo_deu.txt"), 465);
    EXPECT_EQ(fake.Requests().size(), 5u);
    for (const FakeOpenMeteo::Request& request : fake.Requests()) {
        EXPECT_EQ(request.userAgent, std::string("plimbo-dataserver/") + build_config::kVersion + " (+" +
                                         build_config::kAgentUrl + ")");
    }
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    const std::string log = server.Errors();
    EXPECT_NE(log.find("live weather from " + fake.BaseUrl() +
                       " (Open-Meteo.com, CC BY 4.0): 465 cities (0 added) "
                       "in 5 requests, every 1 h and up to 5 min more"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("in 5 requests ("), std::string::npos) << log;
}

TEST(DataServerLiveProgram, KeepsTheLastGoodFilesWhileTheSourceFailsAndSaysWhatFailed) {
    const std::string folder = SandboxPath("live");
    DataFiles lastGood;
    for (const DataFileLanguage& language : DataFileLanguages()) {
        lastGood[std::string(language.fileName)] =
            "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@Regen@ artID=@9@ t\xB0"
            "C=@12@ t\xB0"
            "F=@54@ vd=@31.05.2026@</Dedaro>\n";
    }
    std::string error;
    int written = 0;
    ASSERT_TRUE(WriteDataFiles(folder, lastGood, true, written, error)) << error;

    FakeOpenMeteo fake;
    fake.Allow(0);
    fake.Script({FakeOpenMeteo::Reply(500, "Internal Server Error")});
    ServerProcess server;
    // A period of 2.4 s: the first retry comes a twelfth of it (200 ms) after the failure.
    ASSERT_TRUE(server.Start(Live(fake, {"--data-dir", folder, "--refresh-seconds", "2.4"})));
    ASSERT_TRUE(fake.WaitForRequests(1));
    EXPECT_EQ(Get(server, "plimbo_deu.txt"), lastGood.at("plimbo_deu.txt"))
        << "served until a complete answer";

    fake.Allow(1);
    ASSERT_TRUE(server.WaitForErrors("still serving the last good files")) << server.Errors();
    EXPECT_NE(server.Errors().find("refresh from " + fake.BaseUrl() +
                                   " failed: batch 1 of 5 (cities 1 to 100): "
                                   "HTTP 500; still serving the last good files; next attempt in"),
              std::string::npos)
        << server.Errors();
    ASSERT_TRUE(fake.WaitForRequests(2)) << "the retry, held by the fake";
    for (const auto& [name, bytes] : lastGood) {
        EXPECT_EQ(ReadFile(folder + "/" + name), bytes) << name;
        EXPECT_EQ(Get(server, name), bytes) << name;
    }

    fake.Hold(false);
    ASSERT_TRUE(server.WaitForErrors("refreshed 465 cities")) << server.Errors();
    for (const auto& [name, bytes] : lastGood) EXPECT_NE(ReadFile(folder + "/" + name), bytes) << name;
    ExpectLiveRecords(Get(server, "plimbo_deu.txt"), 465);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(DataServerLiveProgram, ARestartWithinThePeriodAsksTheSourceOnlyWhenItIsOver) {
    const std::string folder = SandboxPath("restart");
    FakeOpenMeteo fake;
    {
        ServerProcess first;
        ASSERT_TRUE(first.Start(Live(fake, {"--data-dir", folder, "--refresh-seconds", "3600"})));
        ASSERT_TRUE(first.WaitForErrors("refreshed 465 cities")) << first.Errors();
        EXPECT_EQ(first.Stop(SIGTERM), 0);
    }
    ASSERT_EQ(fake.Requests().size(), 5u);
    const std::string refreshed = ReadFile(folder + "/plimbo_eng.txt");

    ServerProcess second;
    ASSERT_TRUE(second.Start(Live(fake, {"--data-dir", folder, "--refresh-seconds", "3600"})));
    ASSERT_TRUE(second.WaitForErrors("the first refresh from the live source is in")) << second.Errors();
    EXPECT_EQ(Get(second, "plimbo_eng.txt"), refreshed);
    EXPECT_EQ(second.Stop(SIGTERM), 0);
    EXPECT_EQ(fake.Requests().size(), 5u) << "no request before the period is over";
}

TEST(DataServerLiveProgram, AsksThroughTheProxyOfItsEnvironment) {
    if (!plimbo_test::ProgramExists("tinyproxy")) GTEST_SKIP() << "tinyproxy is not installed";
    plimbo_test::TinyproxyServer proxy;
    std::string error;
    ASSERT_TRUE(proxy.Start(error)) << error;
    FakeOpenMeteo fake;
    ServerProcess server;
    ASSERT_TRUE(server.Start(Live(fake, {"--refresh-seconds", "3600"}),
                             {"http_proxy=http://127.0.0.1:" + std::to_string(proxy.Port())}));
    ASSERT_TRUE(server.WaitForErrors("refreshed 465 cities")) << server.Errors();
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_EQ(fake.Requests().size(), 5u);
    EXPECT_NE(proxy.Log().find(fake.BaseUrl() + "/v1/forecast?latitude="), std::string::npos) << proxy.Log();

    // A proxy that is not there fails the refresh, it does not go around the proxy.
    FakeOpenMeteo unreached;
    ServerProcess blocked;
    ASSERT_TRUE(
        blocked.Start(Live(unreached, {"--refresh-seconds", "3600"}), {"http_proxy=http://127.0.0.1:1"}));
    ASSERT_TRUE(blocked.WaitForErrors("still serving the last good files")) << blocked.Errors();
    EXPECT_EQ(blocked.Stop(SIGTERM), 0);
    EXPECT_TRUE(unreached.Requests().empty());
}

TEST(DataServerLiveProgram, ServesTheAddedCitiesAfterTheBundledOnes) {
    const std::string cities = SandboxPath("cities.csv");
    std::ofstream(cities) << "# added by the administrator\n"
                             "name,country,latitude,longitude,eng\n"
                             "Bad Ischl,AT,47.7115,13.6239,\n"
                             "Köln-Deutz,DE,50.9375,6.9750,Cologne-Deutz\n";
    FakeOpenMeteo fake;
    ServerProcess server;
    ASSERT_TRUE(server.Start(Live(fake, {"--refresh-seconds", "3600", "--cities", cities})));
    ASSERT_TRUE(server.WaitForErrors("refreshed 467 cities")) << server.Errors();
    const std::vector<std::string> eng = Lines(Get(server, "plimbo_eng.txt"));
    ASSERT_EQ(eng.size(), 467u);
    EXPECT_EQ(Field(eng[465], "ortID"), std::to_string(PreferredAddedCityId("Bad Ischl", "AT")));
    EXPECT_EQ(Field(eng[465], "land"), "Austria");
    EXPECT_EQ(Field(eng[466], "ortID"), std::to_string(PreferredAddedCityId("Köln-Deutz", "DE")));
    EXPECT_EQ(Field(eng[466], "ort"), "Cologne-Deutz");
    EXPECT_EQ(Field(Lines(Get(server, "plimbo_deu.txt"))[466], "ort"), "K\xF6ln-Deutz");
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_NE(server.Errors().find("467 cities (2 added) in 5 requests"), std::string::npos)
        << server.Errors();
}

TEST(DataServerLiveProgram, RefusesSettingsItCannotKeep) {
    const std::string badCities = SandboxPath("bad.csv");
    std::ofstream(badCities) << "name,country,latitude,longitude\nAtlantis,XX,10,10\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--source", "open-meteo", "--refresh-seconds", "600"},
         2,
         "at least 3600 with the public Open-Meteo API"},
        {{"--source", "weather.example"}, 2, "--source is \"sample\" or \"open-meteo\""},
        {{"--cities", badCities}, 2, "--cities needs --source open-meteo"},
        {{"--source-url", "http://127.0.0.1:9"}, 2, "--source-url needs --source open-meteo"},
        {{"--source", "open-meteo", "--source-url", "ftp://example.org"},
         2,
         "no http:// or https:// address"},
        {{"--source", "open-meteo", "--source-url", "http://frog:secret@example.org"}, 2, "no account"},
        {{"--source", "open-meteo", "--source-timeout", "0"}, 2, "--source-timeout needs"},
        {{"--source", "open-meteo", "--refresh-seconds", "soon"}, 2, "--refresh-seconds needs"},
        {{"--source", "open-meteo", "--write-sample", SandboxPath("out")}, 2, "does not go with --source"},
        {{"--source", "open-meteo", "--cities", SandboxPath("missing.csv")}, 1, "cannot read the city file"},
        {{"--source", "open-meteo", "--cities", badCities},
         1,
         "bad.csv line 2: \"XX\" is not a country code"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--port", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto outcome = ServerProcess::Run(args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.mentions;
        EXPECT_NE(outcome.err.find(c.mentions), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty()) << c.mentions;
    }
    const auto help = ServerProcess::Run({"--help"});
    for (const char* word : {"--source", "open-meteo", "--source-url", "--refresh-seconds",
                             "--source-timeout", "--cities", "https_proxy", "CC BY 4.0"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace dataserver
