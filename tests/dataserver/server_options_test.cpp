#include "dataserver/server_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <vector>

#include "build_config.h"

namespace dataserver {
namespace {

// The vector parameter lets a test write its arguments as a braced list, without a program name in
// front. The views point into string literals, so they stay valid after the vector is gone.
OptionsResult Parse(std::vector<std::string_view> args) {
    return ParseServerOptions(args);
}

TEST(DataServerOptions, DefaultsComeFromTheBuildsDataServerAddress) {
    const OptionsResult r = Parse({});
    ASSERT_TRUE(r.ok) << r.error;
    int port = 0;
    std::string path;
    ASSERT_TRUE(SplitServerAddress(build_config::kDataServerUrl, port, path));
    EXPECT_EQ(r.options.port, port);
    EXPECT_EQ(r.options.basePath, path);
    EXPECT_TRUE(r.options.dataDir.empty());
    EXPECT_TRUE(r.options.accountFile.empty());
    EXPECT_FALSE(r.options.generateOnly);
}

TEST(DataServerOptions, SplitsServerAddresses) {
    struct Case {
        const char* url;
        int port;
        const char* path;
    };
    // Without a port the scheme decides, 80 for http and 443 for https, and without a path the
    // result is "/". In "[::1]:9000" the colons inside the brackets belong to the host, so the
    // port begins after the closing bracket.
    const Case cases[] = {{"http://127.0.0.1:8417/plimbo/", 8417, "/plimbo/"},
                          {"http://weather.example/data/", 80, "/data/"},
                          {"https://weather.example", 443, "/"},
                          {"http://[::1]:9000/x/", 9000, "/x/"},
                          {"http://[::1]/x/", 80, "/x/"}};
    for (const Case& c : cases) {
        int port = 0;
        std::string path;
        ASSERT_TRUE(SplitServerAddress(c.url, port, path)) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_EQ(path, c.path) << c.url;
    }
    int port = 0;
    std::string path;
    // In turn: a foreign scheme, no scheme, a port above 65535, a port that is no number, and an
    // empty host.
    for (const char* bad :
         {"ftp://host/", "127.0.0.1:8417/plimbo/", "http://host:99999/", "http://host:x/", "http:///"}) {
        EXPECT_FALSE(SplitServerAddress(bad, port, path)) << bad;
    }
}

TEST(DataServerOptions, ReadsEveryOption) {
    // Mixes the two ways to give a value, "--port 0" as two arguments and "--base-path=data" as
    // one. Port 0 is the lower end of the allowed range.
    const OptionsResult r = Parse({"--port", "0", "--base-path=data", "--data-dir", "/srv/plimbo",
                                   "--account-file", "/etc/plimbo/account", "--write-sample=/tmp/out"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.port, 0);
    // The path was given as "data"; slashes are added at both ends.
    EXPECT_EQ(r.options.basePath, "/data/");
    EXPECT_EQ(r.options.dataDir, "/srv/plimbo");
    EXPECT_EQ(r.options.accountFile, "/etc/plimbo/account");
    EXPECT_EQ(r.options.writeSampleDir, "/tmp/out");
    EXPECT_TRUE(Parse({"--help"}).options.showHelp);
    EXPECT_TRUE(Parse({"-h"}).options.showHelp);
    EXPECT_TRUE(Parse({"--version"}).options.showVersion);
    EXPECT_EQ(Parse({"--port=65535"}).options.port, 65535);
    // A lone slash is already complete and must not become "//".
    EXPECT_EQ(Parse({"--base-path", "/"}).options.basePath, "/");
}

TEST(DataServerOptions, CommandLineErrorsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string_view> args;
        const char* mentions;
    };
    // A missing value and an empty one are different errors: "--port" alone lacks its value, while
    // "--port=" has one that is no number. In "--port -1" the second argument is taken as the
    // value, although it starts with a dash, and then fails the range check.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"serve"}, "unexpected argument \"serve\""},
        {{"--port"}, "--port needs a value"},
        {{"--port", "http"}, "from 0 to 65535"},
        {{"--port", "65536"}, "from 0 to 65535"},
        {{"--port", "-1"}, "from 0 to 65535"},
        {{"--port="}, "from 0 to 65535"},
        {{"--base-path", "a b"}, "no plain path"},
        {{"--base-path", "/x/../y"}, "no plain path"},
        {{"--base-path", "/x?y"}, "no plain path"},
        {{"--data-dir="}, "non-empty"},
        {{"--help=yes"}, "takes no value"},
        {{"--account", "frog:secret"}, "never given on the command line"},
        {{"--password=secret"}, "never given on the command line"},
        {{"--user", "frog"}, "never given on the command line"},
    };
    for (const Case& c : cases) {
        const OptionsResult r = ParseServerOptions(c.args);
        EXPECT_FALSE(r.ok) << c.mentions;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
        // Error texts tend to end up in logs, so those for the account options may name the option
        // but must not repeat what was given with it. "--password=secret" tests this for a value
        // in the same argument.
        EXPECT_EQ(r.error.find("secret"), std::string::npos) << r.error;
    }
}

TEST(DataServerOptions, HelpExplainsEveryOptionAndTheEnvironment) {
    const std::string usage = UsageText();
    // A new option should be added to this list as well, or its absence from the help text goes
    // unnoticed.
    for (const char* word :
         {"--port", "--base-path", "--data-dir", "--write-sample", "--account-file", "--help", "--version",
          "PLIMBO_DATASERVER_ACCOUNT", "127.0.0.1", "Exit status"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

TEST(DataServerOptions, ReadsTheLiveSourceOptions) {
    const OptionsResult sample = Parse({"--source", "sample"});
    EXPECT_EQ(sample.options.source, WeatherSource::kSample);
    EXPECT_TRUE(sample.options.sourceUrl.empty());

    // Live weather is the default.
    for (const OptionsResult& publicApi : {Parse({}), Parse({"--source", "open-meteo"})}) {
        ASSERT_TRUE(publicApi.ok) << publicApi.error;
        EXPECT_EQ(publicApi.options.source, WeatherSource::kOpenMeteo);
        EXPECT_EQ(publicApi.options.sourceUrl, "https://api.open-meteo.com");
        EXPECT_FALSE(publicApi.options.refreshPeriod);
        EXPECT_EQ(publicApi.options.sourceTimeout, std::chrono::seconds(30));
        EXPECT_TRUE(IsPublicOpenMeteo(publicApi.options.sourceUrl));
    }

    const OptionsResult own =
        Parse({"--source=open-meteo", "--source-url", "http://127.0.0.1:8080/om/", "--refresh-seconds",
               "0.25", "--source-timeout=1.5", "--cities", "my.csv"});
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_EQ(own.options.sourceUrl, "http://127.0.0.1:8080/om");
    EXPECT_FALSE(IsPublicOpenMeteo(own.options.sourceUrl));
    EXPECT_EQ(own.options.refreshPeriod, std::chrono::milliseconds(250));
    EXPECT_EQ(own.options.sourceTimeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(own.options.citiesFile, "my.csv");

    // The public API is asked at most hourly; a source of one's own as often as its owner likes.
    EXPECT_TRUE(Parse({"--source", "open-meteo", "--refresh-seconds", "3600"}).ok);
    EXPECT_FALSE(Parse({"--source", "open-meteo", "--refresh-seconds", "3599"}).ok);
    EXPECT_FALSE(Parse({"--source", "open-meteo", "--source-url", "https://api.open-meteo.com/",
                        "--refresh-seconds", "60"})
                     .ok);
    EXPECT_TRUE(
        Parse({"--source", "open-meteo", "--source-url", "https://meteo.example", "--refresh-seconds", "60"})
            .ok);
}

TEST(DataServerOptions, TheStateFolderDefaultsToSystemdsStateDirectoryForTheLiveSource) {
    const std::vector<std::string_view> none;
    EXPECT_EQ(ParseServerOptions(none, {"/var/lib/plimbo-dataserver"}).options.dataDir,
              "/var/lib/plimbo-dataserver");
    // systemd lists one folder per StateDirectory= entry; the first is the server's.
    EXPECT_EQ(ParseServerOptions(none, {"/var/lib/a:/var/lib/b"}).options.dataDir, "/var/lib/a");
    const std::vector<std::string_view> given = {"--data-dir", "/srv/plimbo"};
    EXPECT_EQ(ParseServerOptions(given, {"/var/lib/a"}).options.dataDir, "/srv/plimbo");
    // The sample serves a --data-dir folder as it stands, so a state folder is never taken for one.
    const std::vector<std::string_view> sample = {"--source", "sample"};
    EXPECT_TRUE(ParseServerOptions(sample, {"/var/lib/a"}).options.dataDir.empty());
    const std::vector<std::string_view> write = {"--write-sample", "/tmp/out"};
    EXPECT_TRUE(ParseServerOptions(write, {"/var/lib/a"}).options.dataDir.empty());
}

TEST(DataServerOptions, GeneratorModeWritesAFolderAndOpensNoSocket) {
    const OptionsResult r = Parse({"--generate-only", "--data-dir", "/srv/www/plimbo"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.options.generateOnly);
    EXPECT_EQ(r.options.source, WeatherSource::kOpenMeteo);
    const std::vector<std::string_view> onlyFlag = {"--generate-only"};
    EXPECT_TRUE(ParseServerOptions(onlyFlag, {"/var/lib/plimbo-dataserver"}).ok);

    struct Case {
        std::vector<std::string_view> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--generate-only"}, "--generate-only needs the folder it writes: --data-dir DIR"},
        {{"--generate-only", "--data-dir", "/d", "--port", "8000"},
         "--port does not go with --generate-only"},
        {{"--generate-only", "--data-dir", "/d", "--account-file", "/a"},
         "--account-file does not go with --generate-only"},
        {{"--generate-only", "--data-dir", "/d", "--base-path", "/x/"},
         "--base-path does not go with --generate-only"},
        {{"--generate-only", "--data-dir", "/d", "--source", "sample"},
         "--generate-only needs --source open-meteo"},
        {{"--generate-only=yes", "--data-dir", "/d"}, "takes no value"},
    };
    for (const Case& c : cases) {
        const OptionsResult bad = ParseServerOptions(c.args);
        EXPECT_FALSE(bad.ok) << c.mentions;
        EXPECT_NE(bad.error.find(c.mentions), std::string::npos) << bad.error;
    }
}

TEST(DataServerOptions, WritingTheSampleTakesNoLiveOption) {
    const OptionsResult plain = Parse({"--write-sample", "/tmp/out"});
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.options.source, WeatherSource::kSample);
    EXPECT_TRUE(Parse({"--write-sample", "/tmp/out", "--source", "sample"}).ok);
    const std::pair<std::vector<std::string_view>, const char*> bad[] = {
        {{"--write-sample", "/tmp/out", "--source", "open-meteo"}, "does not go with --source open-meteo"},
        {{"--write-sample", "/tmp/out", "--cities", "c.csv"}, "does not go with --cities"},
        {{"--write-sample", "/tmp/out", "--generate-only"}, "does not go with --generate-only"},
    };
    for (const auto& [args, mentions] : bad) {
        const OptionsResult r = ParseServerOptions(args);
        EXPECT_FALSE(r.ok) << mentions;
        EXPECT_NE(r.error.find(mentions), std::string::npos) << r.error;
    }
}

// --help is made from the option table, and the manual page lists the same options.
TEST(DataServerOptions, HelpAndTheManualPageListEveryOptionOfTheTable) {
    const std::string usage = UsageText();
    std::ifstream in(PLIMBO_DATASERVER_MANUAL, std::ios::binary);
    ASSERT_TRUE(in) << PLIMBO_DATASERVER_MANUAL;
    const std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto roff = [](std::string_view text) {
        std::string escaped;
        for (const char c : text) {
            if (c == '-') escaped += '\\';
            escaped += c;
        }
        return escaped;
    };
    std::set<std::string_view> names;
    for (const OptionSpec& spec : ServerOptionTable()) {
        SCOPED_TRACE(spec.name);
        EXPECT_TRUE(names.insert(spec.name).second) << "listed twice";
        ASSERT_NE(spec.apply, nullptr);
        EXPECT_FALSE(spec.help.empty());
        const std::string entry = spec.argument.empty()
                                      ? std::string(spec.name)
                                      : std::string(spec.name) + " " + std::string(spec.argument);
        EXPECT_TRUE(usage.find(" " + entry + " ") != std::string::npos ||
                    usage.find(" " + entry + "\n") != std::string::npos)
            << usage;
        EXPECT_NE(manual.find(roff(spec.name)), std::string::npos) << "not in the manual page";
        if (!spec.argument.empty()) {
            // "--port 8417" and "--port=8417" both read a value; a flag refuses one.
            const std::vector<std::string_view> noValue = {spec.name};
            EXPECT_NE(ParseServerOptions(noValue).error.find("needs a value"), std::string::npos);
        }
    }
    for (const char* variable : {"PLIMBO_DATASERVER_ACCOUNT", "STATE_DIRECTORY", "https_proxy"}) {
        EXPECT_NE(usage.find(variable), std::string::npos) << variable;
        EXPECT_NE(manual.find(roff(variable)), std::string::npos) << variable;
    }
    for (const std::string_view line : {std::string_view(usage)}) {
        std::size_t start = 0;
        while (start < line.size()) {
            const std::size_t end = line.find('\n', start);
            EXPECT_LE(end - start, 80u) << line.substr(start, end - start);
            start = end + 1;
        }
    }
}

TEST(DataServerOptions, SourceAddressesAreHostsWithoutAccountOrQuery) {
    // Trailing slashes go, even several of them, while scheme, port and the rest of the path stay
    // as they are.
    const std::pair<const char*, const char*> good[] = {
        {"https://api.open-meteo.com", "https://api.open-meteo.com"},
        {"https://api.open-meteo.com/", "https://api.open-meteo.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://[::1]:8080/meteo//", "http://[::1]:8080/meteo"},
    };
    for (const auto& [url, normalised] : good) EXPECT_EQ(NormaliseSourceUrl(url), normalised) << url;
    // Besides a missing or foreign scheme and an empty host, these have parts that a base address
    // can't carry: an account, a query, a fragment, a space, or a port out of range.
    for (const char* bad :
         {"api.open-meteo.com", "ftp://api.open-meteo.com", "https://", "https:///v1",
          "https://user:pw@api.open-meteo.com", "https://api.open-meteo.com/?x=1",
          "https://api.open-meteo.com/#x", "https://api open-meteo.com", "http://host:99999"}) {
        EXPECT_FALSE(NormaliseSourceUrl(bad)) << bad;
    }
    EXPECT_TRUE(IsPublicOpenMeteo("https://api.open-meteo.com"));
    // Scheme, port and path play no part in the answer; the host alone does.
    EXPECT_TRUE(IsPublicOpenMeteo("http://api.open-meteo.com:80/x"));
    // The host must match as a whole. This one merely ends like the public name, and the next
    // merely begins like it.
    EXPECT_FALSE(IsPublicOpenMeteo("https://customer-api.open-meteo.com"));
    EXPECT_FALSE(IsPublicOpenMeteo("https://api.open-meteo.com.example"));
}

}  // namespace
}  // namespace dataserver
