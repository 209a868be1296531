// The plimbo-dataserver program as a user starts it: a child process on a free port of 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dataserver/data_files.h"
#include "tests/dataserver/server_process.h"
#include "tests/support/xdg_sandbox.h"
#include "weather/weather_data_store.h"

namespace dataserver {
namespace {

using dataserver_test::ServerProcess;

constexpr const char* kPassword = "Gr3en:Fr0g";

std::string SandboxPath(const std::string& name) {
    return plimbo_test::CurrentSandbox().Root().toStdString() + "/" + name;
}

std::string AccountFile(mode_t mode) {
    const std::string path = SandboxPath("account");
    std::ofstream(path) << "frog:" << kPassword << "\n";
    chmod(path.c_str(), mode);
    return path;
}

const DataFiles& SampleFiles() {
    static const DataFiles files = [] {
        std::string error;
        return BuildDataFiles(*SampleData::Parse(BundledSampleTables(), error));
    }();
    return files;
}

// A request exactly as the frog's HTTP client sends it: HTTP/1.0, one GET, the connection closed after.
std::string RawHttp10(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[8192];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return reply;
}

TEST(DataServerProgram, PrintsItsAddressFirstAndServesWithTheAccountFromTheEnvironment) {
    ServerProcess server;
    // --access-log: the lines per request, which must never show the password either.
    ASSERT_TRUE(server.Start({"--port", "0", "--access-log"},
                             {std::string("PLIMBO_DATASERVER_ACCOUNT=frog:") + kPassword}));
    EXPECT_EQ(server.BaseUrl(), "http://127.0.0.1:" + std::to_string(server.Port()) + "/plimbo/");

    httplib::Client client("127.0.0.1", server.Port());
    const auto refused = client.Get("/plimbo/plimbo_deu.txt");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    EXPECT_EQ(refused->get_header_value("WWW-Authenticate"), "Basic realm=\"Plimbo weather data\"");

    client.set_basic_auth("frog", "wrong");
    EXPECT_EQ(client.Get("/plimbo/plimbo_deu.txt")->status, 401);

    client.set_basic_auth("frog", kPassword);
    for (const DataFileLanguage& language : DataFileLanguages()) {
        const auto res = client.Get(("/plimbo/" + std::string(language.fileName)).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=windows-1252");
        EXPECT_EQ(res->body, SampleFiles().at(std::string(language.fileName)));
    }
    EXPECT_EQ(client.Get("/plimbo/plimbo_xx.txt")->status, 404);
    EXPECT_EQ(client.Get("/")->status, 200);

    EXPECT_EQ(server.Stop(SIGTERM), 0);
    const std::string log = server.Errors();
    EXPECT_NE(log.find("GET /plimbo/plimbo_deu.txt 401"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /plimbo/plimbo_deu.txt 200"), std::string::npos) << log;
    EXPECT_NE(log.find("stopping on SIGTERM"), std::string::npos) << log;
    EXPECT_EQ(log.find(kPassword), std::string::npos) << "the log must never show the password";
}

TEST(DataServerProgram, AnswersTheFrogsHttp10Request) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--port=0"}, {std::string("PLIMBO_DATASERVER_ACCOUNT=frog:") + kPassword}));
    // "frog:Gr3en:Fr0g" in base64.
    const std::string reply =
        RawHttp10(server.Port(),
                  "GET /plimbo/plimbo_deu.txt HTTP/1.0\r\n"
                  "User-Agent: User-Agent: QVX/1.0.0.3 (https://plimbo.norvant.example/)\r\n"
                  "Host: 127.0.0.1\r\n"
                  "Authorization: Basic ZnJvZzpHcjNlbjpGcjBn\r\n\r\n");
    ASSERT_TRUE(reply.starts_with("HTTP/1.")) << reply.substr(0, 200);
    EXPECT_NE(reply.find(" 200 OK\r\n"), std::string::npos) << reply.substr(0, 200);
    const std::size_t body = reply.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);

    CMacRomanWeatherStore store;
    store.Load(reply.substr(body + 4));
    store.ConvertCharacters();
    EXPECT_EQ(store.GetCount(), static_cast<int>(std::count(SampleFiles().at("plimbo_deu.txt").begin(),
                                                            SampleFiles().at("plimbo_deu.txt").end(), '\n')));
    const int berlin = store.FindLocationId(182);
    ASSERT_GE(berlin, 0);
    EXPECT_EQ(store.GetLocation(berlin), "Berlin");
    EXPECT_EQ(store.GetCountry(berlin), "Deutschland");
    EXPECT_EQ(server.Stop(SIGINT), 0);
}

TEST(DataServerProgram, AccountFileMustBePrivate) {
    {
        const auto outcome = ServerProcess::Run({"--port", "0", "--account-file", AccountFile(0644)});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.err.find("readable by other users"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("chmod 600"), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
    }
    {
        const auto outcome = ServerProcess::Run({"--port", "0", "--account-file", SandboxPath("missing")});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.err.find("cannot open the account file"), std::string::npos) << outcome.err;
    }
    ServerProcess server;
    // The file wins over the environment.
    ASSERT_TRUE(server.Start({"--port", "0", "--account-file", AccountFile(0600)},
                             {"PLIMBO_DATASERVER_ACCOUNT=other:account"}));
    httplib::Client client("127.0.0.1", server.Port());
    client.set_basic_auth("other", "account");
    EXPECT_EQ(client.Get("/plimbo/plimbo_cz.txt")->status, 401);
    client.set_basic_auth("frog", kPassword);
    EXPECT_EQ(client.Get("/plimbo/plimbo_cz.txt")->status, 200);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(DataServerProgram, MalformedAccountInTheEnvironmentStopsItWithoutShowingIt) {
    const auto outcome = ServerProcess::Run({"--port", "0"}, {"PLIMBO_DATASERVER_ACCOUNT=onlyasecretword"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("PLIMBO_DATASERVER_ACCOUNT"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("onlyasecretword"), std::string::npos) << outcome.err;
}

TEST(DataServerProgram, CommandLineErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--port"},
        {"--port", "eighty"},
        {"--port", "70000"},
        {"--password", kPassword},
        {"--account=frog:x"},
        {"extra"},
        {"--base-path", "has blank"},
    };
    for (const auto& args : cases) {
        const auto outcome = ServerProcess::Run(args);
        EXPECT_EQ(outcome.exitCode, 2) << args[0];
        EXPECT_NE(outcome.err.find("--help"), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
        EXPECT_EQ(outcome.err.find(kPassword), std::string::npos);
    }
}

TEST(DataServerProgram, HelpAndVersion) {
    const auto help = ServerProcess::Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word : {"--port", "--base-path", "--data-dir", "--write-sample", "--account-file",
                             "PLIMBO_DATASERVER_ACCOUNT"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    const auto version = ServerProcess::Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("plimbo-dataserver ")) << version.out;
}

TEST(DataServerProgram, WritesTheSampleFiles) {
    const std::string folder = SandboxPath("sample");
    const auto outcome = ServerProcess::Run({"--write-sample", folder});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    for (const auto& [name, bytes] : SampleFiles()) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, bytes) << name;
    }
}

TEST(DataServerProgram, DataFolderIsFilledWhereFilesAreMissingAndServed) {
    const std::string folder = SandboxPath("served");
    std::filesystem::create_directories(folder);
    const std::string own =
        "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@Regen@ artID=@9@ "
        "t\xB0"
        "C=@12@ t\xB0"
        "F=@54@ vd=@heute@</Dedaro>\n";
    std::ofstream(folder + "/plimbo_deu.txt", std::ios::binary) << own;

    ServerProcess server;
    ASSERT_TRUE(server.Start({"--port", "0", "--data-dir", folder, "--base-path", "/wetter"}));
    EXPECT_TRUE(server.BaseUrl().ends_with("/wetter/")) << server.BaseUrl();
    httplib::Client client("127.0.0.1", server.Port());
    EXPECT_EQ(client.Get("/wetter/plimbo_deu.txt")->body, own);
    EXPECT_EQ(client.Get("/wetter/plimbo_eng.txt")->body, SampleFiles().at("plimbo_eng.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/plimbo_dn.txt"));
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_NE(server.Errors().find("wrote 9 missing data files"), std::string::npos) << server.Errors();
}

TEST(DataServerProgram, PortInUseIsAnError) {
    ServerProcess first;
    ASSERT_TRUE(first.Start({"--port", "0"}));
    const auto second = ServerProcess::Run({"--port", std::to_string(first.Port())});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.Port())),
              std::string::npos)
        << second.err;
    EXPECT_EQ(first.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace dataserver
