#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

#include "build_config.h"
#include "platform/settings_store.h"
#include "settings/settings_catalogue.h"

namespace {

// The options QGuiApplication, QApplication and Qt's X11 platform take out of argv (Qt 6.4). The parser
// only has to step over them, values included; the QApplication created afterwards acts on them.
// clang-format off
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "session", "style", "stylesheet", "qmljsdebugger",
    "display", "geometry", "name", "title", "icon", "visual"};  // the X11 platform's
// clang-format on
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "testability"};

// "/usr/bin/plimbo" gives "plimbo"; an empty list, or a first argument without a file name such as
// "bin/", gives the fallback, so the texts always have a name to show.
QString ProgramName(const QStringList& arguments) {
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("plimbo") : name;
}

QString HelpText(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [OPTION]...\n"
               "Shows Plimbo, the tree frog in a glass jar that acts out the weather of your city on the\n"
               "desktop. Only one copy runs for each user.\n"
               "\n"
               "Options:\n"
               "  -h, --help     show this text and exit\n"
               "  -v, --version  show the version and exit\n"
               "  --data-server URL\n"
               "                 take the weather data from the data server at URL for this run only,\n"
               "                 without an account; nothing is stored in your settings\n"
               "  --default-data-server URL\n"
               "                 store URL as the data server, with the account read from standard input\n"
               "                 as one line \"user:password\" (an empty line for none), unless your own\n"
               "                 settings name a data server already (the installation's default server\n"
               "                 does not count); then exit\n"
               "\n"
               "Qt's own options are accepted as well, among them -display DISPLAY, -geometry GEOMETRY,\n"
               "-platform NAME, -style STYLE and -reverse.\n"
               "\n"
               "Settings: $XDG_CONFIG_HOME/Norvant/%1.ini; the installation's defaults and the data\n"
               "server account: /etc/xdg/Norvant/%1.ini.\n"
               "\n"
               "Exit status: 0, or %2 for a command-line error.\n")
        .arg(program)
        .arg(kCommandLineErrorExitCode);
}

// Passing both values to one arg call replaces them in a single pass, so a "%1" typed by the user
// and quoted in the message stays as typed.
CommandLineResult Error(const QString& program, const QString& message) {
    CommandLineResult result;
    result.run = false;
    result.exitCode = kCommandLineErrorExitCode;
    result.standardError =
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, message);
    return result;
}

}  // namespace

CommandLineResult ParseCommandLine(const QStringList& arguments) {
    const QString program = ProgramName(arguments);

    QCommandLineParser parser;
    // Qt's options are single-dash words ("-display"); read "-abc" as one option, never as -a -b -c.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption dataServer(QStringLiteral("default-data-server"), QString(),
                                        QStringLiteral("URL"));
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption runServer(QStringLiteral("data-server"), QString(), QStringLiteral("URL"));
    parser.addOption(dataServer);
    parser.addOption(runServer);
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    QStringList withProgram = arguments;
    if (withProgram.isEmpty()) withProgram << program;
    if (!parser.parse(withProgram)) return Error(program, parser.errorText());
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        return Error(program, QStringLiteral("unexpected argument '%1'").arg(extra.first()));
    }

    const auto isHttp = [](const QString& url) {
        return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
    };
    const auto addressError = [&](const char* option) {
        return Error(
            program,
            QStringLiteral("the %1 address must begin with http:// or https://").arg(QLatin1String(option)));
    };

    CommandLineResult result;
    if (parser.isSet(help)) {
        result.run = false;
        result.standardOutput = HelpText(program);
    } else if (parser.isSet(version)) {
        result.run = false;
        result.standardOutput =
            QStringLiteral("%1 %2\n").arg(program, QString::fromLatin1(build_config::kVersion));
    } else if (parser.isSet(dataServer) && parser.isSet(runServer)) {
        return Error(program, QStringLiteral("--data-server and --default-data-server do not go together"));
    } else if (parser.isSet(dataServer)) {
        const QString url = parser.value(dataServer);
        if (!isHttp(url)) return addressError("--default-data-server");
        result.run = false;
        result.defaultDataServer = url;
    } else if (parser.isSet(runServer)) {
        const QString url = parser.value(runServer);
        if (!isHttp(url)) return addressError("--data-server");
        result.runDataServer = url;
    }
    return result;
}

QString StoreDefaultDataServer(const QString& baseUrl, const std::string& accountLine, bool* stored) {
    *stored = false;
    if (settings::UserNamesDataServer()) {
        return QStringLiteral("The settings name a data server already; nothing changed.\n");
    }
    std::string url = baseUrl.toStdString();
    if (url.back() != '/') url += '/';
    std::string user, password;
    if (const size_t colon = accountLine.find(':'); colon != std::string::npos) {
        user = accountLine.substr(0, colon);
        password = accountLine.substr(colon + 1);
    }
    const bool ok = settings::WriteText(settings::kServerBaseUrl, url) &&
                    settings::WriteText(settings::kServerUserName, user) &&
                    settings::WriteText(settings::kServerPassword, password);
    if (!ok) return QStringLiteral("The settings could not be written.\n");
    *stored = true;
    return user.empty() ? QStringLiteral("Stored the data server %1.\n").arg(QString::fromStdString(url))
                        : QStringLiteral("Stored the data server %1 with the account of %2.\n")
                              .arg(QString::fromStdString(url), QString::fromStdString(user));
}

std::optional<int> HandleCommandLine(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    CommandLineResult result = ParseCommandLine(arguments);
    if (result.run && !result.runDataServer.isEmpty())
        settings::UseDataServerForThisRun(result.runDataServer.toStdString());
    if (!result.defaultDataServer.isEmpty()) {
        platform::Settings().SetRegistryKey(QStringLiteral("Norvant"));
        std::string line;
        for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) line += static_cast<char>(c);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool stored = false;
        result.standardOutput = StoreDefaultDataServer(result.defaultDataServer, line, &stored);
        if (!stored && result.standardOutput.contains(QLatin1String("could not"))) result.exitCode = 1;
    }
    if (!result.standardOutput.isEmpty()) std::fputs(result.standardOutput.toLocal8Bit().constData(), stdout);
    if (!result.standardError.isEmpty()) std::fputs(result.standardError.toLocal8Bit().constData(), stderr);
    if (result.run) return std::nullopt;
    return result.exitCode;
}
