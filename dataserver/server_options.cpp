#include "dataserver/server_options.h"

#include <charconv>

#include "build_config.h"
#include "dataserver/data_server.h"
#include "dataserver/live_refresh.h"
#include "dataserver/server_account.h"

namespace dataserver {
namespace {

struct Defaults {
    int port = 8417;
    std::string basePath = "/plimbo/";
};

Defaults BuildDefaults() {
    Defaults defaults;
    int port = 0;
    std::string path;
    if (SplitServerAddress(build_config::kDataServerUrl, port, path)) {
        defaults.port = port;
        if (auto normalised = NormaliseBasePath(path)) defaults.basePath = *normalised;
    }
    return defaults;
}

bool ParsePort(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc() && end == text.data() + text.size() && port >= 0 && port <= 65535;
}

// Decimal seconds ("3600", "0.25") as milliseconds, within [least, most].
bool ParseSeconds(std::string_view text, double least, double most, std::chrono::milliseconds& value) {
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(seconds >= least) ||
        !(seconds <= most)) {
        return false;
    }
    value = std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
    return true;
}

std::string_view HostOf(std::string_view url) {
    url.remove_prefix(url.find("://") + 3);
    std::string_view authority = url.substr(0, url.find('/'));
    if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

// The shortest refresh period: hourly for the public API; a source of one's own may be asked more often
// (tests ask a fake every fraction of a second).
constexpr double kShortestPublicRefreshSeconds = 3600;
constexpr double kShortestRefreshSeconds = 0.1;
constexpr double kLongestRefreshSeconds = 7 * 86400;

}  // namespace

std::optional<std::string> NormaliseSourceUrl(std::string_view url) {
    std::size_t schemeLength = 0;
    if (url.starts_with("http://")) {
        schemeLength = 7;
    } else if (url.starts_with("https://")) {
        schemeLength = 8;
    } else {
        return {};
    }
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '?' || c == '#' || c == '\\' || c == '"') return {};
    }
    const std::string_view rest = url.substr(schemeLength);
    const std::string_view authority = rest.substr(0, rest.find('/'));
    // An account in the address would end up in every log line that names the source.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
    int port = 0;
    std::string path;
    if (!SplitServerAddress(url, port, path)) return {};
    std::string normalised(url);
    while (normalised.back() == '/') normalised.pop_back();
    return normalised;
}

bool IsPublicOpenMeteo(std::string_view sourceUrl) {
    return HostOf(sourceUrl) == "api.open-meteo.com";
}

bool SplitServerAddress(std::string_view url, int& port, std::string& path) {
    int defaultPort = 0;
    if (url.starts_with("http://")) {
        defaultPort = 80;
        url.remove_prefix(7);
    } else if (url.starts_with("https://")) {
        defaultPort = 443;
        url.remove_prefix(8);
    } else {
        return false;
    }
    const std::size_t slash = url.find('/');
    const std::string_view authority = url.substr(0, slash);
    path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos || authority.find(']', colon) != std::string_view::npos) {
        port = defaultPort;
        return !authority.empty();
    }
    return colon > 0 && ParsePort(authority.substr(colon + 1), port) && port > 0;
}

std::optional<std::string> NormaliseBasePath(std::string_view path) {
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '?' || c == '#' || c == '%' || c == '\\') return {};
    }
    std::string normalised(path);
    if (normalised.empty() || normalised.front() != '/') normalised.insert(normalised.begin(), '/');
    if (normalised.back() != '/') normalised.push_back('/');
    if (normalised.find("/../") != std::string::npos || normalised.find("/./") != std::string::npos ||
        normalised.find("//") != std::string::npos) {
        return {};
    }
    return normalised;
}

OptionsResult ParseServerOptions(std::span<const std::string_view> args) {
    const Defaults defaults = BuildDefaults();
    OptionsResult result;
    result.options.port = defaults.port;
    result.options.basePath = defaults.basePath;

    std::string_view liveOption;  // the last option that only a live source takes
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (const std::size_t equals = arg.find('=');
            arg.starts_with("--") && equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        auto takeValue = [&]() -> std::optional<std::string_view> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            result.error = "option " + std::string(name) + " needs a value";
            return {};
        };
        auto flag = [&]() {
            if (value) result.error = "option " + std::string(name) + " takes no value";
            return !value;
        };

        if (name == "--help" || name == "-h") {
            if (!flag()) return result;
            result.options.showHelp = true;
        } else if (name == "--version") {
            if (!flag()) return result;
            result.options.showVersion = true;
        } else if (name == "--access-log") {
            if (!flag()) return result;
            result.options.accessLog = true;
        } else if (name == "--port") {
            const auto text = takeValue();
            if (!text) return result;
            if (!ParsePort(*text, result.options.port)) {
                result.error = "--port needs a number from 0 to 65535, not \"" + std::string(*text) + "\"";
                return result;
            }
        } else if (name == "--base-path") {
            const auto text = takeValue();
            if (!text) return result;
            const auto path = NormaliseBasePath(*text);
            if (!path) {
                result.error = "--base-path \"" + std::string(*text) +
                               "\" is no plain path (no blanks, '?', '#', '%', '\\' or \"..\")";
                return result;
            }
            result.options.basePath = *path;
        } else if (name == "--data-dir" || name == "--write-sample" || name == "--account-file") {
            const auto text = takeValue();
            if (!text) return result;
            if (text->empty()) {
                result.error = "option " + std::string(name) + " needs a non-empty value";
                return result;
            }
            std::string& target = name == "--data-dir"       ? result.options.dataDir
                                  : name == "--write-sample" ? result.options.writeSampleDir
                                                             : result.options.accountFile;
            target = std::string(*text);
        } else if (name == "--source") {
            const auto text = takeValue();
            if (!text) return result;
            if (*text == "sample") {
                result.options.source = WeatherSource::kSample;
            } else if (*text == "open-meteo") {
                result.options.source = WeatherSource::kOpenMeteo;
            } else {
                result.error = "--source is \"sample\" or \"open-meteo\", not \"" + std::string(*text) + "\"";
                return result;
            }
        } else if (name == "--source-url") {
            const auto text = takeValue();
            if (!text) return result;
            const auto url = NormaliseSourceUrl(*text);
            if (!url) {
                result.error =
                    "--source-url \"" + std::string(*text) +
                    "\" is no http:// or https:// address of a host (with no account, query or blanks)";
                return result;
            }
            result.options.sourceUrl = *url;
            liveOption = name;
        } else if (name == "--refresh-seconds") {
            const auto text = takeValue();
            if (!text) return result;
            std::chrono::milliseconds period{0};
            if (!ParseSeconds(*text, kShortestRefreshSeconds, kLongestRefreshSeconds, period)) {
                result.error = "--refresh-seconds needs a number of seconds up to a week, not \"" +
                               std::string(*text) + "\"";
                return result;
            }
            result.options.refreshPeriod = period;
            liveOption = name;
        } else if (name == "--source-timeout") {
            const auto text = takeValue();
            if (!text) return result;
            if (!ParseSeconds(*text, 0.05, 600, result.options.sourceTimeout)) {
                result.error = "--source-timeout needs a number of seconds from 0.05 to 600, not \"" +
                               std::string(*text) + "\"";
                return result;
            }
            liveOption = name;
        } else if (name == "--cities") {
            const auto text = takeValue();
            if (!text) return result;
            if (text->empty()) {
                result.error = "option --cities needs a non-empty value";
                return result;
            }
            result.options.citiesFile = std::string(*text);
            liveOption = name;
        } else if (name == "--account" || name == "--user" || name == "--password") {
            result.error =
                "the account is never given on the command line (other users can read it there); "
                "use --account-file FILE or the environment variable " +
                std::string(kAccountEnvironmentVariable);
            return result;
        } else if (name.starts_with("-")) {
            result.error = "unknown option " + std::string(name);
            return result;
        } else {
            result.error = "unexpected argument \"" + std::string(arg) + "\"";
            return result;
        }
    }

    ServerOptions& options = result.options;
    if (options.source != WeatherSource::kOpenMeteo) {
        if (!liveOption.empty()) {
            result.error = "option " + std::string(liveOption) + " needs --source open-meteo";
            return result;
        }
    } else {
        if (!options.writeSampleDir.empty()) {
            result.error =
                "--write-sample writes the bundled sample; it does not go with --source open-meteo";
            return result;
        }
        if (options.sourceUrl.empty()) options.sourceUrl = std::string(kOpenMeteoPublicUrl);
        if (options.refreshPeriod && IsPublicOpenMeteo(options.sourceUrl) &&
            *options.refreshPeriod < std::chrono::seconds(static_cast<int>(kShortestPublicRefreshSeconds))) {
            result.error =
                "--refresh-seconds must be at least 3600 with the public Open-Meteo API (its "
                "models update hourly, and its free use is limited)";
            return result;
        }
    }
    result.ok = true;
    return result;
}

std::string UsageText() {
    const Defaults defaults = BuildDefaults();
    std::string text;
    text += "Usage: plimbo-dataserver [OPTION]...\n";
    text += "Serves the Plimbo weather data files (plimbo_deu.txt, plimbo_eng.txt, ...) over HTTP on\n";
    text +=
        "127.0.0.1, and the product page at \"/\". Its first line on standard output is the address the\n";
    text += "data files are served at (the BaseURL for the frog); log lines go to standard error.\n";
    text += "\n";
    text += "Options:\n";
    text += "  --port N             the port to listen on (default " + std::to_string(defaults.port) +
            ", from the build's\n";
    text += "                       data server address); 0 picks a free port\n";
    text += "  --base-path PATH     the path the data files are served below (default " + defaults.basePath +
            ")\n";
    text += "  --data-dir DIR       serve the files in DIR, read afresh for every request, instead of the\n";
    text += "                       bundled sample; files missing there are first written from the sample\n";
    text += "  --write-sample DIR   write the ten data files of the bundled sample to DIR and exit\n";
    text += "  --account-file FILE  require HTTP Basic authentication with the account in FILE, one line\n";
    text += "                       \"user:password\"; FILE must not be readable by group or others\n";
    text += "  --access-log         log one line per answered request (for debugging; a service logs only\n";
    text += "                       its start, failures and a summary of refused requests)\n";
    text += "  -h, --help           show this text and exit\n";
    text += "      --version        show the version and exit\n";
    text += "\n";
    text += "Live weather (Open-Meteo.com, CC BY 4.0):\n";
    text +=
        "  --source SOURCE      \"sample\" (the default: the bundled sample, no network) or "
        "\"open-meteo\":\n";
    text += "                       fetch the current weather of every city from the Open-Meteo forecast\n";
    text += "                       API at start and then about hourly; until the first complete answer\n";
    text += "                       the last good files of --data-dir (or the sample) are served, and a\n";
    text += "                       failed refresh keeps them. Without --data-dir they live in memory only\n";
    text += "  --source-url URL     the API's address (default " + std::string(kOpenMeteoPublicUrl) + ")\n";
    text +=
        "  --refresh-seconds N  seconds between refreshes, a few random minutes added (default: hourly,\n";
    text += "                       longer when the city list would spend the public API's daily calls;\n";
    text += "                       at least 3600 with the public API)\n";
    text += "  --source-timeout N   seconds one request may take (default 30)\n";
    text += "  --cities FILE        add the cities of FILE (CSV: name,country,latitude,longitude, then\n";
    text += "                       optional language columns deu,eng,fr,it,cz,es,pl,ug,nl,dn) to the\n";
    text += "                       bundled ones; they get ids from 100000 up\n";
    text += "\n";
    text += "Environment:\n";
    text += "  " + std::string(kAccountEnvironmentVariable) +
            "  the account as \"user:password\" when no --account-file is given\n";
    text += "  https_proxy, http_proxy, no_proxy\n";
    text +=
        "                             the proxy for the live source, as every curl-based program reads "
        "them\n";
    text += "\n";
    text += "Without an account the data files are served to anyone. The account is never taken from the\n";
    text += "command line, where other users of the machine can read it.\n";
    text += "\n";
    text += "Started by systemd with a listening socket (socket activation), it serves that socket instead\n";
    text += "of --port.\n";
    text += LimitsText();
    text += "\n";
    text += "Exit status: 0 after SIGINT or SIGTERM (or --write-sample, --help), 1 when the server cannot\n";
    text += "run, 2 for a command-line error.\n";
    return text;
}

}  // namespace dataserver
