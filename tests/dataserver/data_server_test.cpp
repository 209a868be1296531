#include "dataserver/data_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "dataserver/product_page.h"
#include "tests/support/xdg_sandbox.h"
#include "weather/weather_data_store.h"

namespace dataserver {
namespace {

// The password itself contains a colon. In Basic authentication the user name ends at the first
// colon, so splitting at the last one would give a wrong name and a wrong password.
const ServerAccount kAccount{"frog", "s3cr:t!"};
constexpr const char* kRightAuthorization = "Basic ZnJvZzpzM2NyOnQh";  // frog:s3cr:t!
// One character short of the right password, so a comparison that stops at the end of the shorter
// text would wrongly accept it.
constexpr const char* kWrongAuthorization = "Basic ZnJvZzpzM2NyOnQ=";  // frog:s3cr:t

// A data server on 127.0.0.1 and a free port, run on a thread of the test; stopped when the test ends.
class DataServerHttp : public testing::Test {
protected:
    static const SampleData& Sample() {
        // A function-local static, so the tables are parsed on the first call and the tests of
        // this fixture share the result.
        static const SampleData sample = [] {
            std::string error;
            return *SampleData::Parse(BundledSampleTables(), error);
        }();
        return sample;
    }

    void Start(std::optional<ServerAccount> account, std::unique_ptr<DataFileSource> files = nullptr,
               std::string basePath = "/plimbo/") {
        DataServerConfig config;
        config.basePath = std::move(basePath);
        config.account = std::move(account);
        config.cityCount = static_cast<int>(Sample().Cities().size());
        config.accessLog = true;
        config.log = [this](std::string_view line) {
            const std::lock_guard<std::mutex> lock(logMutex_);
            log_.emplace_back(line);
        };
        if (!files) files = std::make_unique<MemoryDataFiles>(BuildDataFiles(Sample()));
        server_ = std::make_unique<DataServer>(std::move(config), std::move(files));
        port_ = server_->Bind(0);
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { runResult_ = server_->Run(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    }

    // Returns once every worker has finished, so everything they log is in the log.
    void StopServer() {
        // There is nothing to join if Start never got as far as the thread or the server was
        // already stopped. This lets a test call StopServer itself and TearDown call it again.
        if (!thread_.joinable()) return;
        // Stop has to come before join, since the thread ends only when Run returns. After the
        // join runResult_ can be read without a lock.
        server_->Stop();
        thread_.join();
        EXPECT_TRUE(runResult_);
    }

    // Runs even when an assertion has ended the test early. Destroying a std::thread that is still
    // joinable would terminate the whole test program.
    void TearDown() override { StopServer(); }

    // A null authorization sends no Authorization header at all, which is a different case from
    // sending a wrong one.
    httplib::Result Get(const std::string& path, const char* authorization = nullptr) {
        httplib::Headers headers;
        if (authorization) headers.emplace("Authorization", authorization);
        return client_->Get(path.c_str(), headers);
    }

    std::vector<std::string> Log() {
        // Returns a copy made under the lock, so the caller can sort or search it while the server
        // is still logging.
        const std::lock_guard<std::mutex> lock(logMutex_);
        return log_;
    }

    // Members are destroyed from last to first, so the log and its mutex go before the server.
    // That is fine only because TearDown has stopped it by then.
    std::unique_ptr<DataServer> server_;
    std::unique_ptr<httplib::Client> client_;
    std::thread thread_;
    // Written by the server thread and read after the join.
    bool runResult_ = false;
    int port_ = -1;
    std::mutex logMutex_;
    std::vector<std::string> log_;  // guarded by logMutex_
};

TEST_F(DataServerHttp, EveryLanguageFileIsServedAsTextWithTheSampleBytes) {
    Start(kAccount);
    // Built anew from the sample, so the served bytes are compared with a separate copy and not
    // with the server's own.
    const DataFiles expected = BuildDataFiles(Sample());
    for (const DataFileLanguage& language : DataFileLanguages()) {
        const std::string name(language.fileName);
        const auto res = Get("/plimbo/" + name, kRightAuthorization);
        ASSERT_TRUE(res) << name;
        EXPECT_EQ(res->status, 200) << name;
        const std::string type = res->get_header_value("Content-Type");
        EXPECT_EQ(type, "text/plain; charset=windows-1252");
        EXPECT_NE(type.find("text"), std::string::npos);  // all the program checks
        EXPECT_EQ(res->body, expected.at(name)) << name;

        // The body also goes through the store, which shows that the records can still be read
        // after the transfer.
        CMacRomanWeatherStore store;
        store.Load(res->body);
        store.ConvertCharacters();
        EXPECT_EQ(store.GetCount(), static_cast<int>(Sample().Cities().size()));
        EXPECT_EQ(store.GetLocation(store.FindLocationId(182)), "Berlin");
    }
}

// A null authorization means that the request carries no such header.
struct RouteCase {
    const char* method;
    const char* path;
    const char* authorization;
    int status;
};

TEST_F(DataServerHttp, AnswersEachRouteWithTheRightStatus) {
    Start(kAccount);
    // The table also fixes the order of the checks. The method comes first: OPTIONS without an
    // account gives 405, not 401, and POST to an unknown path gives 405, not 404. A query such as
    // "?fresh=1" is ignored when the file is looked up, but a trailing slash or other letter case
    // makes a different, unknown name.
    const RouteCase cases[] = {
        {"GET", "/", nullptr, 200},
        {"HEAD", "/", nullptr, 200},
        {"GET", "/plimbo/plimbo_deu.txt", nullptr, 401},
        {"GET", "/plimbo/plimbo_deu.txt", kWrongAuthorization, 401},
        {"GET", "/plimbo/plimbo_deu.txt", "Basic", 401},
        {"GET", "/plimbo/plimbo_deu.txt", "Digest username=\"frog\"", 401},
        {"HEAD", "/plimbo/plimbo_deu.txt", nullptr, 401},
        {"GET", "/plimbo/plimbo_deu.txt", kRightAuthorization, 200},
        {"GET", "/plimbo/plimbo_dn.txt?fresh=1", kRightAuthorization, 200},
        {"GET", "/plimbo/", kRightAuthorization, 404},
        {"GET", "/plimbo", kRightAuthorization, 404},
        {"GET", "/plimbo/plimbo_pt.txt", kRightAuthorization, 404},
        {"GET", "/plimbo/PLIMBO_DEU.TXT", kRightAuthorization, 404},
        {"GET", "/plimbo/plimbo_deu.txt/", kRightAuthorization, 404},
        {"GET", "/plimbo_deu.txt", kRightAuthorization, 404},
        {"GET", "/other/plimbo_deu.txt", kRightAuthorization, 404},
        {"GET", "/index.html", nullptr, 404},
        {"GET", "/plimbo/x/plimbo_deu.txt", kRightAuthorization, 404},
        {"POST", "/plimbo/plimbo_deu.txt", kRightAuthorization, 405},
        {"PUT", "/plimbo/plimbo_deu.txt", kRightAuthorization, 405},
        {"DELETE", "/plimbo/plimbo_deu.txt", kRightAuthorization, 405},
        {"OPTIONS", "/plimbo/plimbo_deu.txt", nullptr, 405},
        {"PATCH", "/", nullptr, 405},
        {"POST", "/nothing", nullptr, 405},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + (c.authorization ? " with " : " without ") +
                     "account");
        // Building the request by hand lets one loop send all the methods in the table.
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        if (c.authorization) request.set_header("Authorization", c.authorization);
        // These methods normally carry a body, so they get a small one with its type.
        if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
            request.body = "x";
            request.set_header("Content-Type", "text/plain");
        }
        const auto res = client_->send(request);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // Compares two booleans, so it fails both when a 401 lacks the header and when another
        // status has it.
        EXPECT_EQ(res->has_header("WWW-Authenticate"), c.status == 401);
        if (c.status == 401) {
            EXPECT_EQ(res->get_header_value("WWW-Authenticate"), "Basic realm=\"Plimbo weather data\"");
            // A refusal must not carry any record; "Dedaro" starts each one.
            EXPECT_EQ(res->body.find("Dedaro"), std::string::npos);
        }
        if (c.status == 405) {
            EXPECT_EQ(res->get_header_value("Allow"), "GET, HEAD");
        }
    }
}

TEST_F(DataServerHttp, WithoutAnAccountTheFilesNeedNone) {
    Start(std::nullopt);
    const auto res = Get("/plimbo/plimbo_eng.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(res->has_header("WWW-Authenticate"));
    // Whatever a client sends along is not asked for and does no harm.
    EXPECT_EQ(Get("/plimbo/plimbo_eng.txt", kWrongAuthorization)->status, 200);
}

TEST_F(DataServerHttp, HeadGivesTheLengthWithoutTheBody) {
    Start(std::nullopt);
    const auto head = client_->Head("/plimbo/plimbo_fr.txt");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    // The length has to be that of the body a GET would return, although HEAD sends none.
    EXPECT_EQ(head->get_header_value("Content-Length"),
              std::to_string(BuildDataFiles(Sample()).at("plimbo_fr.txt").size()));
    EXPECT_EQ(head->get_header_value("Content-Type"), "text/plain; charset=windows-1252");
}

TEST_F(DataServerHttp, ProductPageTellsHowToSetUpWithThisServersAddress) {
    Start(kAccount);
    const auto res = Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const std::string& page = res->body;
    // The port is chosen at run time, so the address on the page can't be fixed text and has to
    // come from the running server.
    const std::string baseUrl = "http://127.0.0.1:" + std::to_string(port_) + "/plimbo/";
    EXPECT_EQ(server_->BaseUrl(), baseUrl);
    for (const std::string& text :
         {std::string("/etc/xdg/Norvant/plimbo.ini"), std::string("[DataServer]\nBaseURL=") + baseUrl,
          std::string("UserName="), std::string("Password="), std::string("scripts/run"),
          std::string("plimbo-dataserver --account-file"),
          std::to_string(Sample().Cities().size()) + " cities", std::string("not today's weather"),
          std::string("tree frog")}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
    for (const DataFileLanguage& language : DataFileLanguages()) {
        EXPECT_NE(page.find("href=\"" + baseUrl + std::string(language.fileName) + "\""), std::string::npos);
    }
    // The page names the Password setting, but must not show its value.
    EXPECT_EQ(page.find(kAccount.password), std::string::npos);
}

TEST_F(DataServerHttp, ServesBelowAnotherBasePath) {
    // With "/" as base path the files sit beside the product page. The root itself still gives the
    // page, and the former folder is unknown.
    Start(std::nullopt, nullptr, "/");
    EXPECT_EQ(Get("/plimbo_deu.txt")->status, 200);
    EXPECT_EQ(Get("/plimbo/plimbo_deu.txt")->status, 404);
    EXPECT_EQ(Get("/")->get_header_value("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(DataServerHttp, AccessLogHasOneLinePerRequestAndNeverTheAccount) {
    Start(kAccount);
    Get("/plimbo/plimbo_deu.txt", kRightAuthorization);
    Get("/plimbo/plimbo_deu.txt", kWrongAuthorization);
    Get("/plimbo/a%0Ab%1B[2J");
    // Each request is logged on the thread that answered it: the lines are compared in sorted order.
    StopServer();
    std::vector<std::string> log = Log();
    std::sort(log.begin(), log.end());
    ASSERT_EQ(log.size(), 3u);
    // A request cannot put a line break or a terminal control into the log.
    EXPECT_EQ(log[0], "127.0.0.1 GET /plimbo/a\\x0Ab\\x1B[2J 404");
    EXPECT_EQ(log[1], "127.0.0.1 GET /plimbo/plimbo_deu.txt 200");
    EXPECT_EQ(log[2], "127.0.0.1 GET /plimbo/plimbo_deu.txt 401");
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("s3cr"), std::string::npos);
        EXPECT_EQ(line.find("ZnJvZz"), std::string::npos);
    }
}

TEST_F(DataServerHttp, DataFolderIsReadAfreshForEveryRequest) {
    const std::string folder = plimbo_test::CurrentSandbox().Root().toStdString() + "/data";
    const DataFiles sample = BuildDataFiles(Sample());
    int written = 0;
    std::string error;
    ASSERT_TRUE(WriteDataFiles(folder, sample, false, written, error)) << error;
    EXPECT_EQ(written, 10);
    Start(std::nullopt, std::make_unique<DirectoryDataFiles>(folder));

    EXPECT_EQ(Get("/plimbo/plimbo_it.txt")->body, sample.at("plimbo_it.txt"));
    // A record that differs from the sample, so an answer kept from the first request would show.
    // Its 18 degrees Celsius are 64.4 and so 64 Fahrenheit.
    const std::string fresh =
        "<Dedaro ortID=@1@ ort=@Roma@ land=@Italia@ art=@pioggia@ artID=@9@ "
        "t\xB0"
        "C=@18@ t\xB0"
        "F=@64@ vd=@oggi@</Dedaro>\n";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next request. Binary mode keeps the LF as it is.
    std::ofstream(folder + "/plimbo_it.txt", std::ios::binary | std::ios::trunc) << fresh;
    EXPECT_EQ(Get("/plimbo/plimbo_it.txt")->body, fresh);

    // A file that disappears while the server runs gives 404 for its own name, and the others are
    // still served.
    std::filesystem::remove(folder + "/plimbo_it.txt");
    EXPECT_EQ(Get("/plimbo/plimbo_it.txt")->status, 404);
    EXPECT_EQ(Get("/plimbo/plimbo_es.txt")->status, 200);
}

TEST(DataServerFileStore, WritingKeepsOrReplacesWhatIsThere) {
    const std::string folder = plimbo_test::CurrentSandbox().Root().toStdString() + "/nested/data";
    const DataFiles files = {{"plimbo_deu.txt", "neu"}, {"plimbo_eng.txt", "new"}};
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/plimbo_deu.txt") << "alt";
    int written = 0;
    std::string error;

    // Without overwriting, the existing German file keeps "alt" and just the English one is
    // written, so the count is 1.
    ASSERT_TRUE(WriteDataFiles(folder, files, false, written, error)) << error;
    EXPECT_EQ(written, 1);
    EXPECT_EQ(DirectoryDataFiles(folder).Read("plimbo_deu.txt"), std::string("alt"));
    EXPECT_EQ(DirectoryDataFiles(folder).Read("plimbo_eng.txt"), std::string("new"));

    // With overwriting both are written. The count is 2 and not 3, so each call sets it afresh
    // instead of adding to it.
    ASSERT_TRUE(WriteDataFiles(folder, files, true, written, error)) << error;
    EXPECT_EQ(written, 2);
    EXPECT_EQ(DirectoryDataFiles(folder).Read("plimbo_deu.txt"), std::string("neu"));
    // No temporary file is left behind.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);

    // "plain" is an ordinary file, so it can't serve as a folder. The call has to fail with a
    // message even though overwriting is allowed.
    std::ofstream(plimbo_test::CurrentSandbox().Root().toStdString() + "/plain") << "x";
    EXPECT_FALSE(WriteDataFiles(plimbo_test::CurrentSandbox().Root().toStdString() + "/plain", files, true,
                                written, error));
    EXPECT_FALSE(error.empty());
}

TEST(DataServerStop, StopBeforeRunMakesRunReturnAtOnce) {
    DataServer server(DataServerConfig{}, std::make_unique<MemoryDataFiles>(DataFiles{}));
    ASSERT_GT(server.Bind(0), 0);
    // Run is called on the test's own thread, so the earlier stop must be remembered: nobody would
    // be left to end a Run that waited. The true result means that a requested stop isn't a
    // failure.
    server.Stop();
    EXPECT_TRUE(server.Run());
}

TEST(DataServerPage, EscapesWhatItShows) {
    // The "&" becomes "&amp;" once, and the entities made for the other characters must not be
    // escaped a second time.
    EXPECT_EQ(EscapeHtml("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
    ProductPageFacts facts;
    // Markup inside a fact must come out as text. The first check works because the page has no
    // such tag of its own.
    facts.baseUrl = "http://127.0.0.1:1/<script>/";
    const std::string page = ProductPageHtml(facts);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);
}

}  // namespace
}  // namespace dataserver
