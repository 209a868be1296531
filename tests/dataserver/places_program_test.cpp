// plimbo-dataserver finding and adding places, as the frog's place search uses it: a child process with the
// live source against a fake Open-Meteo and a fake geocoder on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "dataserver/city_list.h"
#include "dataserver/data_files.h"
#include "tests/dataserver/fake_geocoder.h"
#include "tests/dataserver/fake_open_meteo.h"
#include "tests/dataserver/server_process.h"
#include "tests/support/xdg_sandbox.h"

namespace dataserver {
namespace {

using dataserver_test::FakeGeocoder;
using dataserver_test::FakeOpenMeteo;
using dataserver_test::ServerProcess;
using nlohmann::json;

std::string SandboxPath(const std::string& name) {
    return plimbo_test::CurrentSandbox().Root().toStdString() + "/" + name;
}

struct Answer {
    int status = -1;
    std::string body;
};

Answer Request(const std::string& method, int port, const std::string& path, const std::string& body = {},
               const std::string& password = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    if (!password.empty()) client.set_basic_auth("frog", password);
    httplib::Result result = method == "GET"    ? client.Get(path.c_str())
                             : method == "POST" ? client.Post(path.c_str(), body, "text/plain")
                                                : client.Delete(path.c_str());
    return result ? Answer{result->status, result->body} : Answer{};
}

std::vector<std::string> LiveWithPlaces(const FakeOpenMeteo& fake, const FakeGeocoder& geocoder,
                                        const std::string& state) {
    return {"--port",
            "0",
            "--source",
            "open-meteo",
            "--source-url",
            fake.BaseUrl(),
            "--geocoder-url",
            geocoder.Url(),
            "--data-dir",
            state,
            "--refresh-seconds",
            "3600"};
}

TEST(DataServerPlaces, AFoundPlaceIsInEveryDataFileAtOnceAndStaysAfterARestart) {
    FakeOpenMeteo fake;
    FakeGeocoder geocoder;
    const std::string state = SandboxPath("state");
    ::mkdir(state.c_str(), 0700);
    int id = 0;
    {
        ServerProcess server;
        ASSERT_TRUE(server.Start(LiveWithPlaces(fake, geocoder, state)));
        ASSERT_TRUE(server.WaitForErrors("refreshed 465 cities")) << server.Errors();

        const Answer search = Request("GET", server.Port(), "/plimbo/search?name=Hebden&language=deu");
        ASSERT_EQ(search.status, 200) << search.body;
        EXPECT_EQ(json::parse(search.body)["places"][0]["id"], 2647310);

        const std::size_t asked = fake.Requests().size();
        const Answer added = Request("POST", server.Port(), "/plimbo/places?id=2647310");
        ASSERT_EQ(added.status, 201) << added.body << server.Errors();
        id = json::parse(added.body)["id"];
        EXPECT_EQ(id, PreferredAddedCityId("Hebden Bridge", "GB"));
        EXPECT_EQ(fake.Requests().size(), asked + 1) << "the one new place is asked for, not all of them";
        for (const DataFileLanguage& language : DataFileLanguages()) {
            const Answer file = Request("GET", server.Port(), "/plimbo/" + std::string(language.fileName));
            EXPECT_NE(file.body.find("ortID=@" + std::to_string(id) + "@ ort=@Hebden Bridge@"),
                      std::string::npos)
                << language.fileName;
        }
        EXPECT_EQ(server.Stop(SIGTERM), 0);
    }
    ServerProcess restarted;
    ASSERT_TRUE(restarted.Start(LiveWithPlaces(fake, geocoder, state)));
    const Answer file = Request("GET", restarted.Port(), "/plimbo/plimbo_eng.txt");
    EXPECT_NE(file.body.find("ortID=@" + std::to_string(id) + "@"), std::string::npos)
        << "the last good files";
    const Answer list = Request("GET", restarted.Port(), "/plimbo/places");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(json::parse(list.body)["places"][0]["id"], id);

    EXPECT_EQ(Request("DELETE", restarted.Port(), "/plimbo/places/182").status, 403) << "Berlin is bundled";
    EXPECT_EQ(Request("DELETE", restarted.Port(), "/plimbo/places/" + std::to_string(id)).status, 200);
    EXPECT_EQ(json::parse(Request("GET", restarted.Port(), "/plimbo/places").body)["places"].size(), 0u);
}

TEST(DataServerPlaces, RefusesWhatItMustAndASampleServerHasNoSearch) {
    {
        ServerProcess sample;
        ASSERT_TRUE(sample.Start({"--port", "0", "--source", "sample"}));
        EXPECT_EQ(Request("GET", sample.Port(), "/plimbo/search?name=Leeds").status, 404);
        EXPECT_EQ(Request("POST", sample.Port(), "/plimbo/places?id=1").status, 405);
    }
    FakeOpenMeteo fake;
    FakeGeocoder geocoder;
    const std::string account = SandboxPath("account");
    std::ofstream(account) << "frog:pond\n";
    ::chmod(account.c_str(), 0600);
    std::vector<std::string> args = LiveWithPlaces(fake, geocoder, SandboxPath("state"));
    ::mkdir(SandboxPath("state").c_str(), 0700);
    args.insert(args.end(), {"--account-file", account});
    ServerProcess server;
    ASSERT_TRUE(server.Start(args));
    struct Case {
        const char* what;
        std::string method, path, body, password;
        int status;
    };
    const Case cases[] = {
        {"no account", "GET", "/plimbo/search?name=Hebden", "", "", 401},
        {"no account for a change", "POST", "/plimbo/places?id=2647310", "", "", 401},
        {"a wrong account", "POST", "/plimbo/places?id=2647310", "", "toad", 401},
        {"an empty name", "GET", "/plimbo/search?name=", "", "pond", 400},
        {"a name far too long", "GET", "/plimbo/search?name=" + std::string(300, 'x'), "", "pond", 400},
        {"a place the geocoder does not know", "POST", "/plimbo/places?id=77", "", "pond", 404},
        {"no id", "POST", "/plimbo/places?id=zz", "", "pond", 400},
        {"a body", "POST", "/plimbo/places?id=2647310", "id=2647310", "pond", 413},
        {"another method", "DELETE", "/plimbo/search", "", "pond", 405},
        {"nothing found", "GET", "/plimbo/search?name=Zzyzx", "", "pond", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = Request(c.method, server.Port(), c.path, c.body, c.password);
        EXPECT_EQ(answer.status, c.status) << answer.body;
    }
    EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Errors();
}

}  // namespace
}  // namespace dataserver
