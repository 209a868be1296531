#include "dataserver/server_options.h"

#include "dataserver/geocoder.h"

#include <charconv>

#include "build_config.h"
#include "dataserver/data_server.h"
#include "dataserver/live_refresh.h"
#include "dataserver/server_account.h"

namespace dataserver {
namespace {

// These values stand when the build's address cannot be split. When it splits but its path is
// refused, only basePath keeps its value from here.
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

// Accepts 0, which --port uses for "any free port"; a caller that needs a real port has to check
// for that itself. The whole text must be digits: "80a" stops early and "-1" fails the range
// check. `port` may be overwritten even on failure ("70000" leaves 70000 there), so use it only
// after true.
bool ParsePort(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc() && end == text.data() + text.size() && port >= 0 && port <= 65535;
}

// Decimal seconds ("3600", "0.25") as milliseconds, within [least, most].
bool ParseSeconds(std::string_view text, double least, double most, std::chrono::milliseconds& value) {
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The range tests are written as negated comparisons so that NaN, which from_chars can read
    // from "nan", is refused: each comparison with it is false. "inf" fails the upper limit.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(seconds >= least) ||
        !(seconds <= most)) {
        return false;
    }
    // Adding 0.5 before the cast rounds to the nearest millisecond: 0.1006 s becomes 100.6 + 0.5 =
    // 101.1, so 101 ms. `value` is written only here, so a refused text leaves the caller's
    // setting as it was.
    value = std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
    return true;
}

// Needs a url that holds "://", as each result of NormaliseSourceUrl does. An IPv6 host keeps its
// brackets: "[::1]:8080" gives "[::1]", where cutting at the first ':' would leave just "[".
std::string_view HostOf(std::string_view url) {
    url.remove_prefix(url.find("://") + 3);
    std::string_view authority = url.substr(0, url.find('/'));
    if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

// The shortest refresh period: hourly for the public API; a source of one's own may be asked more often
// (tests ask a fake every fraction of a second).
constexpr double kShortestPublicRefreshSeconds = 3600;
// Both limits apply to --refresh-seconds as it is read. The hourly minimum is checked only after
// the loop, when the source address is known.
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
        // As an unsigned byte, 0x20 and below are blanks and control characters, and 0x7F and
        // above are DEL and all non-ASCII bytes. A host name with other letters therefore has to
        // be given in its ASCII form.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '?' || c == '#' || c == '\\' || c == '"') return {};
    }
    const std::string_view rest = url.substr(schemeLength);
    const std::string_view authority = rest.substr(0, rest.find('/'));
    // An account in the address would end up in every log line that names the source.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
    // Only the verdict of SplitServerAddress matters here; port and path are thrown away. It
    // refuses a port that is empty, not a number, 0 or above 65535.
    int port = 0;
    std::string path;
    if (!SplitServerAddress(url, port, path)) return {};
    // Removing trailing slashes cannot reach the "//" of the scheme, since the authority was found
    // to be non-empty and holds no '/'.
    std::string normalised(url);
    while (normalised.back() == '/') normalised.pop_back();
    return normalised;
}

// Compares the host alone, so scheme, port and path make no difference. HostOf's need for "://"
// applies to callers of this function too.
bool IsPublicOpenMeteo(std::string_view sourceUrl) {
    return HostOf(sourceUrl) == "api.open-meteo.com";
}

// Leaves both outputs untouched when the scheme does not match. After that `path` is set before
// the port is checked, so it may have changed even when the result is false. Anything after the
// first '/', a query included, stays in `path`.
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
    // Without a slash, substr(0, npos) takes the whole rest as the authority, and the path becomes
    // "/".
    const std::size_t slash = url.find('/');
    const std::string_view authority = url.substr(0, slash);
    path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    // A ']' after the last colon means that the colon belongs to an IPv6 address and not to a
    // port: "[::1]" gets the scheme's default port, while "[::1]:8417" gives 8417.
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos || authority.find(']', colon) != std::string_view::npos) {
        port = defaultPort;
        return !authority.empty();
    }
    // A colon at position 0 would mean a port with no host, as in ":8417". The last test is needed
    // because ParsePort lets 0 through, which is no port one can connect to.
    return colon > 0 && ParsePort(authority.substr(colon + 1), port) && port > 0;
}

// Turns "" into "/" and "plimbo" into "/plimbo/", so that the result can be used as a prefix with
// a file name put straight behind it.
std::optional<std::string> NormaliseBasePath(std::string_view path) {
    for (const char c : path) {
        // The cast matters where char is signed: bytes of UTF-8 letters would be negative there
        // and be refused as control characters. As unsigned bytes they pass.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '?' || c == '#' || c == '%' || c == '\\') return {};
    }
    std::string normalised(path);
    // The slashes are added before the segments are checked, so that a dot segment at either end
    // also stands between two slashes: ".." becomes "/../" and is refused.
    if (normalised.empty() || normalised.front() != '/') normalised.insert(normalised.begin(), '/');
    if (normalised.back() != '/') normalised.push_back('/');
    if (normalised.find("/../") != std::string::npos || normalised.find("/./") != std::string::npos ||
        normalised.find("//") != std::string::npos) {
        return {};
    }
    return normalised;
}

namespace {

bool NonEmpty(std::string_view name, std::string_view value, std::string& target, std::string& error) {
    if (value.empty()) {
        error = "option " + std::string(name) + " needs a non-empty value";
        return false;
    }
    target = std::string(value);
    return true;
}

constexpr std::string_view kGeneral = "Options:";
constexpr std::string_view kLive = "Live weather (Open-Meteo.com, CC BY 4.0):";

// The one table of options. --help prints it in this order, under its sections.
const OptionSpec kOptions[] = {
    {"--port", "", "N", kGeneral,
     "the port to listen on (default {port}, from the build's data server address); 0 picks a free port",
     false, true,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         if (ParsePort(value, options.port)) return true;
         error = "--port needs a number from 0 to 65535, not \"" + std::string(value) + "\"";
         return false;
     }},
    {"--base-path", "", "PATH", kGeneral, "the path the data files are served below (default {base-path})",
     false, true,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         const auto path = NormaliseBasePath(value);
         if (!path) {
             error = "--base-path \"" + std::string(value) +
                     "\" is no plain path (no blanks, '?', '#', '%', '\\' or \"..\")";
             return false;
         }
         options.basePath = *path;
         return true;
     }},
    {"--data-dir", "", "DIR", kGeneral,
     "the live source's state folder (default $STATE_DIRECTORY when systemd sets it; else none: the live "
     "files are kept in memory only): the last good files are kept there and served after a restart. With "
     "--source sample: serve the files in DIR, read afresh for every request, instead of the bundled "
     "sample; files missing there are first written from the sample",
     false, false,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         return NonEmpty("--data-dir", value, options.dataDir, error);
     }},
    {"--write-sample", "", "DIR", kGeneral, "write the ten data files of the bundled sample to DIR and exit",
     false, false,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         return NonEmpty("--write-sample", value, options.writeSampleDir, error);
     }},
    {"--account-file", "", "FILE", kGeneral,
     "require HTTP Basic authentication with the account in FILE, one line \"user:password\"; FILE must not "
     "be readable by group or others",
     false, true,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         return NonEmpty("--account-file", value, options.accountFile, error);
     }},
    {"--access-log", "", "", kGeneral,
     "log one line per answered request (address, method, path, status), for debugging; a service logs only "
     "its start, refreshes, failures and a summary of refused requests",
     false, true,
     [](std::string_view, ServerOptions& options, std::string&) { return options.accessLog = true; }},
    {"--help", "-h", "", kGeneral, "show this text and exit", false, false,
     [](std::string_view, ServerOptions& options, std::string&) { return options.showHelp = true; }},
    {"--version", "", "", kGeneral, "show the version and exit", false, false,
     [](std::string_view, ServerOptions& options, std::string&) { return options.showVersion = true; }},
    {"--source", "", "SOURCE", kLive,
     "\"open-meteo\" (the default): fetch the current weather of every city from the Open-Meteo forecast "
     "API at start and then about hourly; until the first complete answer the last good files of the "
     "state folder are served, or the bundled sample, whose dates say \"(sample data)\"; a failed refresh "
     "keeps them. \"sample\": the bundled sample only, no network (demos and tests)",
     false, false,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         if (value == "sample") {
             options.source = WeatherSource::kSample;
         } else if (value == "open-meteo") {
             options.source = WeatherSource::kOpenMeteo;
         } else {
             error = "--source is \"sample\" or \"open-meteo\", not \"" + std::string(value) + "\"";
             return false;
         }
         return true;
     }},
    {"--source-url", "", "URL", kLive, "the API's address (default {source-url})", true, false,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         const auto url = NormaliseSourceUrl(value);
         if (!url) {
             error = "--source-url \"" + std::string(value) +
                     "\" is no http:// or https:// address of a host (with no account, query or blanks)";
             return false;
         }
         options.sourceUrl = *url;
         return true;
     }},
    {"--geocoder-url", "", "URL", kLive,
     "the address of the geocoding API that finds places by name (default {geocoder-url})", true, true,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         const auto url = NormaliseSourceUrl(value);
         if (!url) {
             error = "--geocoder-url \"" + std::string(value) +
                     "\" is no http:// or https:// address of a host (with no account, query or blanks)";
             return false;
         }
         options.geocoderUrl = *url;
         return true;
     }},
    {"--refresh-seconds", "", "N", kLive,
     "seconds between refreshes, a few random minutes added (default: hourly, longer when the city list "
     "would spend more than four fifths of the public API's 10 000 calls a day; at least 3600 with the "
     "public API)",
     true, false,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         std::chrono::milliseconds period{0};
         if (!ParseSeconds(value, kShortestRefreshSeconds, kLongestRefreshSeconds, period)) {
             error = "--refresh-seconds needs a number of seconds up to a week, not \"" + std::string(value) +
                     "\"";
             return false;
         }
         options.refreshPeriod = period;
         return true;
     }},
    {"--source-timeout", "", "N", kLive, "seconds one request may take (default 30)", true, false,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         if (ParseSeconds(value, 0.05, 600, options.sourceTimeout)) return true;
         error = "--source-timeout needs a number of seconds from 0.05 to 600, not \"" + std::string(value) +
                 "\"";
         return false;
     }},
    {"--cities", "", "FILE", kLive,
     "add the cities of FILE (CSV: name,country,latitude,longitude, then optional language columns "
     "deu,eng,fr,it,cz,es,pl,ug,nl,dn) to the bundled ones; they get ids from 100000 up",
     true, false,
     [](std::string_view value, ServerOptions& options, std::string& error) {
         return NonEmpty("--cities", value, options.citiesFile, error);
     }},
    {"--generate-only", "", "", kLive,
     "open no socket: refresh as above and write the ten data files into the --data-dir folder (each to a "
     "temporary file, then renamed over the old one) for a web server to serve; until the first complete "
     "refresh the folder holds the bundled sample",
     true, false,
     [](std::string_view, ServerOptions& options, std::string&) { return options.generateOnly = true; }},
};

const OptionSpec* FindOption(std::string_view name) {
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == name || (!spec.shortName.empty() && spec.shortName == name)) return &spec;
    }
    return nullptr;
}

std::string WithDefaults(std::string_view text, const Defaults& defaults) {
    const std::pair<std::string_view, std::string> fields[] = {
        {"{port}", std::to_string(defaults.port)},
        {"{base-path}", defaults.basePath},
        {"{source-url}", std::string(kOpenMeteoPublicUrl)},
        {"{geocoder-url}", std::string(kGeocoderPublicUrl)},
    };
    std::string out(text);
    for (const auto& [field, value] : fields) {
        for (std::size_t at = out.find(field); at != std::string::npos;
             at = out.find(field, at + value.size()))
            out.replace(at, field.size(), value);
    }
    return out;
}

// `text` as lines of at most `width` characters, each but the first indented by `indent` blanks.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t column = indent;
    bool first = true;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        if (!first && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            first = true;
        }
        if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    return out;
}

}  // namespace

std::span<const OptionSpec> ServerOptionTable() {
    return kOptions;
}

OptionsResult ParseServerOptions(std::span<const std::string_view> args,
                                 const ServerEnvironment& environment) {
    const Defaults defaults = BuildDefaults();
    OptionsResult result;
    ServerOptions& options = result.options;
    options.port = defaults.port;
    options.basePath = defaults.basePath;

    std::string_view liveOption;    // the last option given that only the live source takes
    std::string_view serverOption;  // the last option given that only a listening server takes
    bool sourceGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (const std::size_t equals = arg.find('=');
            arg.starts_with("--") && equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (name == "--account" || name == "--user" || name == "--password") {
            result.error =
                "the account is never given on the command line (other users can read it there); "
                "use --account-file FILE or the environment variable " +
                std::string(kAccountEnvironmentVariable);
            return result;
        }
        const OptionSpec* spec = FindOption(name);
        if (!spec) {
            result.error = name.starts_with("-") ? "unknown option " + std::string(name)
                                                 : "unexpected argument \"" + std::string(arg) + "\"";
            return result;
        }
        if (spec->argument.empty()) {
            if (value) {
                result.error = "option " + std::string(name) + " takes no value";
                return result;
            }
        } else if (!value) {
            if (i + 1 >= args.size()) {
                result.error = "option " + std::string(name) + " needs a value";
                return result;
            }
            value = args[++i];
        }
        if (!spec->apply(value.value_or(std::string_view()), options, result.error)) return result;
        if (spec->liveOnly) liveOption = spec->name;
        if (spec->serverOnly) serverOption = spec->name;
        if (spec->name == "--source") sourceGiven = true;
    }

    if (!options.writeSampleDir.empty()) {
        // Writing the sample is a job of its own: the live source's options have nothing to do there.
        if (sourceGiven && options.source == WeatherSource::kOpenMeteo) {
            result.error =
                "--write-sample writes the bundled sample; it does not go with --source open-meteo";
            return result;
        }
        if (!liveOption.empty()) {
            result.error =
                "--write-sample writes the bundled sample; it does not go with " + std::string(liveOption);
            return result;
        }
        options.source = WeatherSource::kSample;
    }
    if (options.source != WeatherSource::kOpenMeteo) {
        if (!liveOption.empty()) {
            result.error = "option " + std::string(liveOption) + " needs --source open-meteo";
            return result;
        }
    } else {
        if (options.sourceUrl.empty()) options.sourceUrl = std::string(kOpenMeteoPublicUrl);
        if (options.geocoderUrl.empty()) options.geocoderUrl = std::string(kGeocoderPublicUrl);
        if (options.refreshPeriod && IsPublicOpenMeteo(options.sourceUrl) &&
            *options.refreshPeriod < std::chrono::seconds(static_cast<int>(kShortestPublicRefreshSeconds))) {
            result.error =
                "--refresh-seconds must be at least 3600 with the public Open-Meteo API (its "
                "models update hourly, and its free use is limited)";
            return result;
        }
        if (options.dataDir.empty() && options.writeSampleDir.empty()) {
            const std::string_view state = environment.stateDirectory;
            options.dataDir = std::string(state.substr(0, state.find(':')));
        }
    }
    if (options.generateOnly) {
        if (!serverOption.empty()) {
            result.error = "option " + std::string(serverOption) +
                           " does not go with --generate-only, which opens no socket (the web server that "
                           "serves the folder listens and asks for an account)";
            return result;
        }
        if (options.dataDir.empty()) {
            result.error =
                "--generate-only needs the folder it writes: --data-dir DIR (or $STATE_DIRECTORY from "
                "systemd)";
            return result;
        }
    }
    result.ok = true;
    return result;
}

std::string UsageText() {
    const Defaults defaults = BuildDefaults();
    constexpr std::size_t kHelpColumn = 23;
    constexpr std::size_t kWidth = 80;
    std::string text;
    text += "Usage: plimbo-dataserver [OPTION]...\n";
    text += Wrapped(
        "Serves the Plimbo weather data files (plimbo_deu.txt, plimbo_eng.txt, ...) over HTTP on 127.0.0.1, "
        "and the product page at \"/\", with the live weather of Open-Meteo (the bundled sample until the "
        "first complete refresh, or with --source sample). Its first line on standard output is the address "
        "the data files are served at (the BaseURL for the frog); log lines go to standard error.",
        0, kWidth);
    text += "\n";
    std::string_view section;
    for (const OptionSpec& spec : kOptions) {
        if (spec.section != section) {
            section = spec.section;
            text += "\n" + std::string(section) + "\n";
        }
        std::string names = spec.shortName.empty() ? "      " : "  " + std::string(spec.shortName) + ", ";
        names += std::string(spec.name);
        if (!spec.argument.empty()) names += " " + std::string(spec.argument);
        text += names;
        if (names.size() + 1 >= kHelpColumn) {
            text += "\n" + std::string(kHelpColumn, ' ');
        } else {
            text += std::string(kHelpColumn - names.size(), ' ');
        }
        text += Wrapped(WithDefaults(spec.help, defaults), kHelpColumn, kWidth) + "\n";
    }
    text += "\nEnvironment:\n";
    const std::pair<std::string, std::string_view> variables[] = {
        {std::string(kAccountEnvironmentVariable),
         "the account as \"user:password\" when no --account-file is given"},
        {"STATE_DIRECTORY", "the live source's default --data-dir (set by systemd's StateDirectory=)"},
        {"https_proxy, http_proxy, no_proxy",
         "the proxy for the live source, as every curl-based program reads them"},
    };
    for (const auto& [name, help] : variables) {
        std::string line = "  " + name;
        line += line.size() + 1 >= kHelpColumn ? "\n" + std::string(kHelpColumn, ' ')
                                               : std::string(kHelpColumn - line.size(), ' ');
        text += line + Wrapped(help, kHelpColumn, kWidth) + "\n";
    }
    text += "\n";
    text += Wrapped(
        "Without an account the data files are served to anyone. The account is never taken from the command "
        "line, where other users of the machine can read it.",
        0, kWidth);
    text += "\n\n";
    text += Wrapped(
        "Started by systemd with a listening socket (socket activation), it serves that socket instead of "
        "--port.",
        0, kWidth);
    text += "\n\n";
    text += Wrapped(LimitsText(), 0, kWidth);
    text += "\n\n";
    text += Wrapped(
        "Exit status: 0 after SIGINT or SIGTERM (or --write-sample, --help), 1 when the server cannot run, 2 "
        "for a command-line error.",
        0, kWidth);
    text += "\n";
    return text;
}

}  // namespace dataserver
