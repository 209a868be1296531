// The data server's command line: the options, their defaults (derived from the build's data server
// address) and the --help text. Pure functions; any thread.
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
    kOpenMeteo,  // fetched from the Open-Meteo forecast API, refreshed about hourly
};

struct ServerOptions {
    int port = 0;                // 0: any free port
    std::string basePath;        // where the data files are served; starts and ends in '/'
    std::string dataDir;         // empty: serve the bundled sample from memory
    std::string accountFile;     // empty: the environment, or no account
    std::string writeSampleDir;  // non-empty: write the sample's files there and exit
    WeatherSource source = WeatherSource::kSample;
    std::string sourceUrl;  // the live source's base URL without trailing '/'; public API by default
    std::optional<std::chrono::milliseconds> refreshPeriod;  // nothing: the default for the source
    std::chrono::milliseconds sourceTimeout{30000};          // per request to the live source
    std::string citiesFile;                                  // empty: the bundled cities only
    bool accessLog = false;                                  // one log line per answered request
    bool showHelp = false;
    bool showVersion = false;
};

struct OptionsResult {
    bool ok = false;
    ServerOptions options;
    std::string error;  // when !ok: what is wrong, for the user
};

/// Reads the arguments that follow the program name. Values are given as "--port 8417" or "--port=8417".
OptionsResult ParseServerOptions(std::span<const std::string_view> args);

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
