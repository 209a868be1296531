// plimbo-dataserver --source open-meteo as an administrator runs it: a child process that asks a fake
// Open-Meteo on 127.0.0.1 (directly, or through a real proxy named in its environment).
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <set>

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

std::string Get(const std::string& path, int port, const std::string& user = {},
                const std::string& password = {}, int* status = nullptr) {
    httplib::Client client("127.0.0.1", port);
    if (!user.empty()) client.set_basic_auth(user, password);
    const auto res = client.Get(path.c_str());
    if (status) *status = res ? res->status : -1;
    return res && res->status == 200 ? res->body : std::string("(no answer)");
}

DataFiles AllFiles(const ServerProcess& server) {
    DataFiles files;
    for (const DataFileLanguage& language : DataFileLanguages()) {
        files[std::string(language.fileName)] = Get(server, std::string(language.fileName));
    }
    return files;
}

DataFiles FolderFiles(const std::string& folder) {
    DataFiles files;
    for (const DataFileLanguage& language : DataFileLanguages()) {
        files[std::string(language.fileName)] = ReadFile(folder + "/" + std::string(language.fileName));
    }
    return files;
}

// What a folder holds besides the data files and the stamp: temporary files left behind.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != kRefreshStampName && !FindDataFileLanguage(name)) names.push_back(name);
    }
    return names;
}

// A set of files that no source produces, with the stamp of a complete refresh an hour ago: what a
// server left in its state folder before.
DataFiles WriteEarlierLiveFiles(const std::string& folder) {
    DataFiles files;
    for (const DataFileLanguage& language : DataFileLanguages()) {
        files[std::string(language.fileName)] =
            "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@Regen@ artID=@9@ t\xB0"
            "C=@12@ t\xB0"
            "F=@54@ vd=@31.05.2026@</Dedaro>\n";
    }
    std::string error;
    int written = 0;
    EXPECT_TRUE(WriteDataFiles(folder, files, true, written, error)) << error;
    const std::string stamp = folder + "/" + std::string(kRefreshStampName);
    std::ofstream(stamp) << "refreshed\n";
    std::filesystem::last_write_time(stamp,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    return files;
}

// The program started with a file-size limit (RLIMIT_FSIZE, inherited at the start): no file it writes
// can grow past `bytes`, as on a full disk. The test's own limit is back once the child runs.
template <typename StartFunction>
bool StartWithFileSizeLimit(rlim_t bytes, StartFunction start) {
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
    rlimit small = old;
    small.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return false;
    const bool started = start();
    setrlimit(RLIMIT_FSIZE, &old);
    return started;
}

// nginx serving a folder at /plimbo/ behind basic authentication, as the README shows it for a generator's
// folder.
class FolderWebServer {
public:
    FolderWebServer(const std::string& folder, const std::string& user, const std::string& password)
        : folder_(folder), user_(user), password_(password) {}

    bool Start(std::string& error) {
        const std::string& dir = home_.Path();
        home_.Write("htpasswd", user_ + ":{PLAIN}" + password_ + "\n");
        for (const char* temp : {"body", "proxy", "fastcgi", "uwsgi", "scgi"})
            home_.Write(std::string("tmp/") + temp + "/.keep", "");
        std::string config = "daemon off;\nmaster_process on;\nworker_processes 1;\n";
        if (::geteuid() == 0) config += "user root;\n";
        config += "pid " + dir + "/nginx.pid;\nerror_log " + dir + "/error.log info;\n";
        config += "events { worker_connections 64; }\nhttp {\n  access_log off;\n";
        for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
            const std::string name = temp;
            config +=
                "  " + name + "_temp_path " + dir + "/tmp/" + (name == "client_body" ? "body" : name) + ";\n";
        }
        config += "  server {\n    listen 127.0.0.1:" + std::to_string(socket_.Port()) + ";\n";
        config += "    location /plimbo/ {\n      alias " + folder_ + "/;\n";
        config += "      default_type \"text/plain; charset=windows-1252\";\n";
        config +=
            "      auth_basic \"Plimbo weather data\";\n      auth_basic_user_file " + dir + "/htpasswd;\n";
        config += "      location ~ /\\. { deny all; }\n    }\n  }\n}\n";
        home_.Write("nginx.conf", config);
        if (!process_.Start({"nginx", "-p", dir, "-e", dir + "/error.log", "-c", dir + "/nginx.conf"},
                            {"NGINX=" + std::to_string(socket_.Fd()) + ";"}, socket_.Fd())) {
            error = "cannot start nginx";
            return false;
        }
        // The socket listens already; nginx is ready once it answers.
        for (int tries = 0; tries < 600 && process_.Running(); ++tries) {
            int status = 0;
            Get("/ready", Port(), {}, {}, &status);
            if (status > 0) return true;
        }
        error = "nginx did not start: " + ReadFile(dir + "/error.log");
        return false;
    }
    int Port() const { return socket_.Port(); }

private:
    const std::string folder_;
    const std::string user_;
    const std::string password_;
    plimbo_test::TempFolder home_;
    plimbo_test::ListeningSocket socket_;
    plimbo_test::ChildProcess process_;
};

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
    const DataFiles lastGood = WriteEarlierLiveFiles(folder);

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

TEST(DataServerLiveProgram, WithoutOptionsServesTheSampleMarkedAsSuchWhileTheSourceIsUnreachable) {
    // The default source, with the address of a port nothing listens on instead of the public API.
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--port", "0", "--source-url", "http://127.0.0.1:1"}));
    ASSERT_TRUE(server.WaitForErrors("refresh from http://127.0.0.1:1 failed: batch 1 of 5"))
        << server.Errors();
    EXPECT_EQ(AllFiles(server), BuildDataFiles(Sample()));
    for (const DataFileLanguage& language : DataFileLanguages()) {
        const std::string date = Field(Lines(Get(server, std::string(language.fileName)))[0], "vd");
        EXPECT_TRUE(date.ends_with(")")) << language.fileName << ": " << date;  // "1 June 2026 (sample data)"
    }
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_NE(server.Errors().find("serving the bundled sample until the first complete refresh"),
              std::string::npos)
        << server.Errors();
}

TEST(DataServerLiveProgram, KeepsTheLiveFilesInItsStateFolderAndServesThemAfterARestart) {
    const std::string folder = SandboxPath("state");
    FakeOpenMeteo fake;
    DataFiles live;
    {
        ServerProcess first;
        ASSERT_TRUE(
            first.Start({"--port", "0", "--source-url", fake.BaseUrl()}, {"STATE_DIRECTORY=" + folder}));
        ASSERT_TRUE(first.WaitForErrors("refreshed 465 cities")) << first.Errors();
        live = AllFiles(first);
        EXPECT_EQ(first.Stop(SIGTERM), 0);
    }
    ExpectLiveRecords(live.at("plimbo_deu.txt"), 465);
    EXPECT_EQ(FolderFiles(folder), live);
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + std::string(kRefreshStampName)));
    EXPECT_TRUE(Leftovers(folder).empty());

    // Restarted with the source gone and a period that is over at once: the live files, not the sample.
    ServerProcess second;
    ASSERT_TRUE(
        second.Start({"--port", "0", "--source-url", "http://127.0.0.1:1", "--refresh-seconds", "0.5"},
                     {"STATE_DIRECTORY=" + folder}));
    ASSERT_TRUE(second.WaitForErrors("still serving the last good files")) << second.Errors();
    EXPECT_EQ(AllFiles(second), live);
    EXPECT_EQ(second.Stop(SIGTERM), 0);
    EXPECT_NE(second.Errors().find("serving the last good live files of " + folder), std::string::npos)
        << second.Errors();
    EXPECT_EQ(FolderFiles(folder), live);
}

TEST(DataServerLiveProgram, GarbageAndTimeoutsKeepTheLastGoodFiles) {
    const std::string folder = SandboxPath("kept");
    const DataFiles earlier = WriteEarlierLiveFiles(folder);
    FakeOpenMeteo fake;
    fake.Allow(3);
    FakeOpenMeteo::Answer slow = FakeOpenMeteo::Assembled(std::chrono::seconds(20));
    fake.Script({FakeOpenMeteo::Reply(200, "<html>this is no JSON</html>"), slow,
                 FakeOpenMeteo::Reply(200, FakeOpenMeteo::Recording("partial.json"))});
    ServerProcess server;
    // A period of 2.4 s: the retries come after 200, 400, 800 ms.
    ASSERT_TRUE(server.Start(
        Live(fake, {"--data-dir", folder, "--refresh-seconds", "2.4", "--source-timeout", "0.5"})));
    ASSERT_TRUE(server.WaitForErrors("still serving the last good files", 3)) << server.Errors();
    EXPECT_EQ(AllFiles(server), earlier);
    EXPECT_EQ(FolderFiles(folder), earlier);
    EXPECT_TRUE(Leftovers(folder).empty());
    const std::string log = server.Errors();
    for (const char* fault : {"the answer is no JSON", "no answer within 500 ms", "batch 1 of 5"})
        EXPECT_NE(log.find(fault), std::string::npos) << fault << "\n" << log;

    fake.Hold(false);
    ASSERT_TRUE(server.WaitForErrors("refreshed 465 cities")) << server.Errors();
    ExpectLiveRecords(Get(server, "plimbo_deu.txt"), 465);
    ExpectLiveRecords(ReadFile(folder + "/plimbo_deu.txt"), 465);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(DataServerLiveProgram, AFullStateFolderKeepsItsFilesAndSaysSo) {
    // The server serves the new files from memory; the folder keeps the older complete set.
    const std::string folder = SandboxPath("full");
    const DataFiles earlier = WriteEarlierLiveFiles(folder);
    FakeOpenMeteo fake;
    ServerProcess server;
    ASSERT_TRUE(StartWithFileSizeLimit(4096, [&] {
        return server.Start(Live(fake, {"--data-dir", folder}));
    }));
    ASSERT_TRUE(server.WaitForErrors("refreshed 465 cities")) << server.Errors();
    ExpectLiveRecords(Get(server, "plimbo_deu.txt"), 465);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_NE(server.Errors().find("the state folder could not keep them (cannot write " + folder + "/."),
              std::string::npos)
        << server.Errors();
    EXPECT_NE(server.Errors().find("File too large"), std::string::npos) << server.Errors();
    EXPECT_EQ(FolderFiles(folder), earlier);
    EXPECT_TRUE(Leftovers(folder).empty());

    // A generator's folder is what is served: it keeps its old files and the refresh counts as failed.
    ServerProcess generator;
    ASSERT_TRUE(StartWithFileSizeLimit(4096, [&] {
        return generator.Launch({"--generate-only", "--data-dir", folder, "--source-url", fake.BaseUrl()});
    }));
    ASSERT_TRUE(generator.WaitForErrors(folder + " keeps its old files; still serving the last good files"))
        << generator.Errors();
    EXPECT_EQ(generator.Stop(SIGTERM), 0);
    EXPECT_EQ(FolderFiles(folder), earlier);
    EXPECT_TRUE(Leftovers(folder).empty());
}

TEST(DataServerLiveProgram, GeneratorWritesCompleteFilesThatNginxServes) {
    if (!plimbo_test::ProgramExists("nginx")) GTEST_SKIP() << "nginx is not installed";
    const std::string folder = SandboxPath("www");
    FakeOpenMeteo fake;
    fake.Hold(true);
    ServerProcess generator;
    // "--port" is refused; --port 0 of Live() is left out.
    ASSERT_TRUE(generator.Launch({"--generate-only", "--data-dir", folder, "--source-url", fake.BaseUrl(),
                                  "--refresh-seconds", "0.2"}));
    ASSERT_TRUE(fake.WaitForRequests(1));
    // Before the first refresh: the sample, marked as such, so a web server has something true to serve.
    EXPECT_EQ(FolderFiles(folder), BuildDataFiles(Sample()));
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + std::string(kRefreshStampName)));

    FolderWebServer nginx(folder, "office", "weather-only");
    std::string error;
    ASSERT_TRUE(nginx.Start(error)) << error;
    int status = 0;
    EXPECT_EQ(Get("/plimbo/plimbo_eng.txt", nginx.Port(), "office", "weather-only"),
              BuildDataFiles(Sample()).at("plimbo_eng.txt"));
    Get("/plimbo/plimbo_eng.txt", nginx.Port(), {}, {}, &status);
    EXPECT_EQ(status, 401);
    Get("/plimbo/" + std::string(kRefreshStampName), nginx.Port(), "office", "weather-only", &status);
    EXPECT_EQ(status, 403) << "hidden files are not served";

    // Refreshes every 0.2 s while nginx serves the folder: every file it hands out is whole.
    fake.Hold(false);
    std::set<std::size_t> lineCounts;
    int reads = 0;
    while (reads < 5000) {
        const std::string errors = generator.Errors();
        std::size_t refreshes = 0;
        for (std::size_t at = errors.find("refreshed 465 cities"); at != std::string::npos;
             at = errors.find("refreshed 465 cities", at + 1))
            ++refreshes;
        if (refreshes >= 5) break;
        for (const DataFileLanguage& language : DataFileLanguages()) {
            const std::string file =
                Get("/plimbo/" + std::string(language.fileName), nginx.Port(), "office", "weather-only");
            ASSERT_TRUE(file.ends_with("</Dedaro>\n")) << language.fileName;
            lineCounts.insert(Lines(file).size());
            ++reads;
        }
    }
    ASSERT_TRUE(generator.WaitForErrors("refreshed 465 cities", 5)) << generator.Errors();
    EXPECT_EQ(lineCounts, (std::set<std::size_t>{465})) << "only whole files of the 465 cities";
    ExpectLiveRecords(Get("/plimbo/plimbo_deu.txt", nginx.Port(), "office", "weather-only"), 465);
    EXPECT_EQ(generator.Stop(SIGTERM), 0);
    EXPECT_TRUE(Leftovers(folder).empty());
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + std::string(kRefreshStampName)));
    EXPECT_NE(generator.Errors().find("writing the 10 data files to " + folder), std::string::npos)
        << generator.Errors();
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
        {{"--source", "sample", "--source-url", "http://127.0.0.1:9"},
         2,
         "--source-url needs --source open-meteo"},
        {{"--source", "open-meteo", "--source-url", "ftp://example.org"},
         2,
         "no http:// or https:// address"},
        {{"--source", "open-meteo", "--source-url", "http://frog:secret@example.org"}, 2, "no account"},
        {{"--source", "open-meteo", "--source-timeout", "0"}, 2, "--source-timeout needs"},
        {{"--source", "open-meteo", "--refresh-seconds", "soon"}, 2, "--refresh-seconds needs"},
        {{"--source", "open-meteo", "--write-sample", SandboxPath("out")}, 2, "does not go with --source"},
        {{"--source", "open-meteo", "--generate-only", "--data-dir", SandboxPath("www")},
         2,
         "option --port does not go with --generate-only"},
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
