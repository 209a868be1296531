#include "dataserver/server_options.h"

#include <charconv>

#include "build_config.h"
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

}  // namespace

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
    text += "  -h, --help           show this text and exit\n";
    text += "      --version        show the version and exit\n";
    text += "\n";
    text += "Environment:\n";
    text += "  " + std::string(kAccountEnvironmentVariable) +
            "  the account as \"user:password\" when no --account-file is given\n";
    text += "\n";
    text += "Without an account the data files are served to anyone. The account is never taken from the\n";
    text += "command line, where other users of the machine can read it.\n";
    text += "\n";
    text += "Exit status: 0 after SIGINT or SIGTERM (or --write-sample, --help), 1 when the server cannot\n";
    text += "run, 2 for a command-line error.\n";
    return text;
}

}  // namespace dataserver
