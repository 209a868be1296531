// The data server's command line: one table of options (name, argument, help text, handler) from which
// both the parser and the --help text are made, the defaults (derived from the build's data server address)
// and the checks across options. Pure functions; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dataserver {

/// Where the weather in the data files comes from.
enum class WeatherSource {
    kSample,     // the bundled sample (or what --data-dir holds), never changed by the server
    kOpenMeteo,  // the default: fetched from the Open-Meteo forecast API, refreshed about hourly; the
                 // bundled sample until the first complete refresh
};

struct ServerOptions {
    int port = 0;          // 0: any free port
    std::string basePath;  // where the data files are served; starts and ends in '/'
    /// With the sample: the folder served (read afresh per request); empty: the sample from memory. With the
    /// live source: the state folder that keeps the last good files across restarts (default
    /// $STATE_DIRECTORY); empty: memory only. With generateOnly: the folder the files are written to.
    std::string dataDir;
    std::string accountFile;     // empty: the environment, or no account
    std::string writeSampleDir;  // non-empty: write the sample's files there and exit
    WeatherSource source = WeatherSource::kOpenMeteo;
    bool generateOnly = false;  // no listening socket: refresh and write the files into dataDir
    std::string sourceUrl;      // the live source's base URL without trailing '/'; public API by default
    std::string geocoderUrl;    // the geocoding API's base URL, likewise
    std::optional<std::chrono::milliseconds> refreshPeriod;  // nothing: the default for the source
    std::chrono::milliseconds sourceTimeout{30000};          // per request to the live source
    std::string citiesFile;                                  // empty: the bundled cities only
    bool accessLog = false;                                  // one log line per answered request
    bool showHelp = false;
    bool showVersion = false;
};

/// What the parser takes from the environment (main reads it; tests give their own).
struct ServerEnvironment {
    /// $STATE_DIRECTORY as systemd sets it for a unit with StateDirectory= (a ':'-separated list; the first
    /// folder is taken): the live source's default --data-dir.
    std::string stateDirectory;
};

struct OptionsResult {
    bool ok = false;
    ServerOptions options;
    std::string error;  // when !ok: what is wrong, for the user
};

/// One row of the option table.
struct OptionSpec {
    std::string_view name;       // "--port"
    std::string_view shortName;  // "-h", or empty
    std::string_view argument;   // "N" in the help text; empty for a flag, which takes no value
    std::string_view section;    // the heading of --help it is listed under
    /// The help text, one paragraph, wrapped when printed; {port}, {base-path} and {source-url} stand for the
    /// defaults.
    std::string_view help;
    bool liveOnly = false;    // only the live source takes it
    bool serverOnly = false;  // only a server with a listening socket takes it (not --generate-only)
    /// Applies the value (empty for a flag) to the options; false with a message for the user.
    bool (*apply)(std::string_view value, ServerOptions& options, std::string& error) = nullptr;
};

/// The options, in the order --help lists them.
std::span<const OptionSpec> ServerOptionTable();

/// Reads the arguments that follow the program name. Values are given as "--port 8417" or "--port=8417".
OptionsResult ParseServerOptions(std::span<const std::string_view> args,
                                 const ServerEnvironment& environment = {});

/// The port and path of a data server address such as "http://127.0.0.1:8417/plimbo/" (port 80 for http,
/// 443 for https when the address names none). False when it is no http(s) address.
bool SplitServerAddress(std::string_view url, int& port, std::string& path);

/// A path to serve below: '/' added at either end where missing; nothing for a path holding a character
/// that would need escaping in an address (blank, '?', '#', '%', '\', control) or a ".." segment.
std::optional<std::string> NormaliseBasePath(std::string_view path);

/// A live source's base URL: http(s)://host[:port][/path] without query, fragment or account, returned
/// without trailing '/'; nothing for anything else.
std::optional<std::string> NormaliseSourceUrl(std::string_view url);

/// True for the public Open-Meteo API (host api.open-meteo.com), whose fair-use limits the server keeps.
bool IsPublicOpenMeteo(std::string_view sourceUrl);

/// What --help prints.
std::string UsageText();

}  // namespace dataserver
