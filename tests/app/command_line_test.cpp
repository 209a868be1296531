#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <ostream>

#include "build_config.h"
#include "platform/settings_store.h"
#include "settings/settings_catalogue.h"
#include "tests/support/xdg_sandbox.h"

namespace {

// One row of the table: an argument list and what the parser must return for it. In the rows the
// exit code is 2 where an error text is expected and 0 otherwise.
struct Case {
    const char* name;
    QStringList arguments;  // after the program path
    bool run;
    int exitCode;
    QString standardOutput;  // expected exactly; "*" for "starts with Usage:"
    QString errorContains;   // empty: no error text at all
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name on
// failure, instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Has to stay above kCases: objects of one source file are initialised in the order of their
// definitions, and the rows copy this string.
const QString kVersionLine = QStringLiteral("plimbo %1\n").arg(QString::fromLatin1(build_config::kVersion));

const Case kCases[] = {
    {"NoArguments", {}, true, 0, {}, {}},
    {"Version", {"--version"}, false, 0, kVersionLine, {}},
    {"ShortVersion", {"-v"}, false, 0, kVersionLine, {}},
    {"Help", {"--help"}, false, 0, "*", {}},
    {"ShortHelp", {"-h"}, false, 0, "*", {}},
    {"HelpWinsOverVersion", {"--version", "--help"}, false, 0, "*", {}},
    {"QtOptionsAreLeftToQt",
     {"-display", ":0", "-geometry", "186x333+10+10", "-style", "fusion", "-name", "frog", "-title", "Frog",
      "-platform", "xcb", "-reverse"},
     true,
     0,
     {},
     {}},
    {"ValueOfAQtOptionIsNoOption", {"-style", "--version"}, true, 0, {}, {}},
    {"VersionAfterQtOption", {"-display", ":3", "--version"}, false, 0, kVersionLine, {}},
    {"UnknownLongOption", {"--frobnicate"}, false, 2, {}, "frobnicate"},
    {"UnknownSingleDashWordIsOneOption", {"-hv"}, false, 2, {}, "'hv'"},
    {"UnknownOptionBesideHelp", {"--help", "--frobnicate"}, false, 2, {}, "frobnicate"},
    {"QtOptionWithoutItsValue", {"-geometry"}, false, 2, {}, "geometry"},
    {"ValueForAFlag", {"--version=2"}, false, 2, {}, "version"},
    {"StrayArgument", {"Berlin"}, false, 2, {}, "unexpected argument 'Berlin'"},
    {"ArgumentAfterDoubleDash", {"--", "--version"}, false, 2, {}, "unexpected argument '--version'"},
    {"DataServerForThisRunStarts", {"--data-server", "http://127.0.0.1:40001/plimbo/"}, true, 0, {}, {}},
    {"DataServerForThisRunNotHttp",
     {"--data-server", "file:///etc/passwd"},
     false,
     2,
     {},
     "--data-server address"},
    {"DataServerForThisRunWithoutValue", {"--data-server"}, false, 2, {}, "data-server"},
    {"BothDataServerOptions",
     {"--data-server", "http://a/", "--default-data-server", "http://b/"},
     false,
     2,
     {},
     "do not go together"},
};

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, GivesTheExpectedOutcome) {
    const Case& c = GetParam();
    // The first element is the program path, not an argument; its last part, "plimbo", is the name
    // the texts below must show.
    const CommandLineResult result = ParseCommandLine(QStringList{"/usr/bin/plimbo"} + c.arguments);
    EXPECT_EQ(result.run, c.run);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Of the help text only the first line is fixed here. Anything else must match exactly, the
    // empty string included, so a row with an error also proves that nothing goes to standard
    // output.
    if (c.standardOutput == "*") {
        EXPECT_TRUE(result.standardOutput.startsWith("Usage: plimbo [OPTION]...\n"))
            << result.standardOutput.toStdString();
    } else {
        EXPECT_EQ(result.standardOutput.toStdString(), c.standardOutput.toStdString());
    }
    if (c.errorContains.isEmpty()) {
        EXPECT_TRUE(result.standardError.isEmpty()) << result.standardError.toStdString();
    } else {
        // An error text is checked in three parts: the program name in front, the offending word
        // somewhere inside and the pointer to --help as its last line.
        EXPECT_TRUE(result.standardError.startsWith("plimbo: ")) << result.standardError.toStdString();
        EXPECT_TRUE(result.standardError.contains(c.errorContains)) << result.standardError.toStdString();
        EXPECT_TRUE(result.standardError.endsWith("Try 'plimbo --help' for more information.\n"))
            << result.standardError.toStdString();
    }
}

// The lambda names each instance after its row, as in
// Arguments/CommandLine.GivesTheExpectedOutcome/Help. GoogleTest accepts only letters, digits and
// underscores here, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(CommandLineTexts, NameTheProgramAsItWasStarted) {
    // The directory is dropped and the file name kept: /opt/frogs/laubfrosch appears as
    // laubfrosch.
    const CommandLineResult version = ParseCommandLine({"/opt/frogs/laubfrosch", "--version"});
    EXPECT_EQ(version.standardOutput.toStdString(),
              "laubfrosch " + std::string(build_config::kVersion) + "\n");
    const CommandLineResult help = ParseCommandLine({"laubfrosch", "--help"});
    EXPECT_TRUE(help.standardOutput.startsWith("Usage: laubfrosch [OPTION]..."))
        << help.standardOutput.toStdString();
    // The settings file named in the help follows the program's name too.
    EXPECT_TRUE(help.standardOutput.contains("Norvant/laubfrosch.ini"));
    const CommandLineResult error = ParseCommandLine({"laubfrosch", "--nope"});
    EXPECT_TRUE(error.standardError.contains("Try 'laubfrosch --help'")) << error.standardError.toStdString();
}

// Qt's options as Qt 6.4 documents and takes them on X11, each with a value where it takes one.
const QStringList kQtOptions = {
    "-display",         "",        "-geometry",     "186x333+20+20", "-name",        "frog",
    "-title",           "Frog",    "-icon",         "frog.png",      "-visual",      "24",
    "-style",           "fusion",  "-stylesheet",   "none.qss",      "-session",     "s1",
    "-qwindowgeometry", "186x333", "-qwindowtitle", "Frog",          "-qwindowicon", "frog.png",
    "-platformtheme",   "none",    "-reverse",      "-widgetcount",  "-nograb"};

// The child side of QApplicationTakesEveryQtOptionThatTheParserSkips: run with Qt's options appended to
// this test program's command line, it records what the shared test main's QApplication left of them.
TEST(QtOptionsChild, RecordsTheArgumentsLeftByQApplication) {
    const QString out = qEnvironmentVariable("PLIMBO_LEFT_ARGUMENTS_FILE");
    if (out.isEmpty()) return;  // only meaningful as the child
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // mid(1) leaves out the program path, so an empty file means that nothing was left over. That
    // includes the --gtest_filter argument from the parent, which GoogleTest removes from argv
    // when it is initialised.
    file.write(QCoreApplication::arguments().mid(1).join('\n').toUtf8());
}

// An Xvfb server on a display number it picks itself; stopped when the object goes.
class Xvfb {
public:
    // Returns false if Xvfb is not installed, does not start within ten seconds or reports no
    // display number.
    bool Start() {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty()) return false;
        // With -displayfd 1 the server picks a free display number and writes it to its standard
        // output once it is ready, so parallel runs do not fight over a fixed number.
        process_.start(program, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!process_.waitForStarted(10000)) return false;
        // Waits for a whole line, since the number may arrive in pieces. The loop also ends when
        // ten seconds pass without output or the server exits.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        display_ = ":" + QString::fromLatin1(process_.readLine().trimmed());
        // A reply of 99 gives ":99". Without a reply only the colon is there, so a size of 1 means
        // failure.
        return display_.size() > 1;
    }
    // Asks the server to end, kills it if it has not done so after five seconds, and waits once
    // more so that the process is gone before its QProcess is destroyed. After a failed Start
    // nothing runs and the calls return at once.
    ~Xvfb() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
    QString Display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

TEST(QtOptions, QApplicationTakesEveryQtOptionThatTheParserSkips) {
    // A missing Xvfb skips the test, whereas an installed one that does not come up fails it
    // below.
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.Start());
    QStringList qtOptions = kQtOptions;
    // Index 1 is the empty value after -display in kQtOptions, so that pair must stay first in the
    // list.
    qtOptions[1] = xvfb.Display();

    const CommandLineResult parsed = ParseCommandLine(QStringList{"plimbo"} + qtOptions);
    EXPECT_TRUE(parsed.run) << parsed.standardError.toStdString();

    const QString leftFile = plimbo_test::CurrentSandbox().Root() + "/left.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child needs the X11 platform whatever this process itself runs on, because options such
    // as -display and -visual are consumed there.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", xvfb.Display());
    env.insert("PLIMBO_LEFT_ARGUMENTS_FILE", leftFile);
    QProcess child;
    child.setProcessEnvironment(env);
    // Starts this same test program, with the filter narrowed to the test that writes the file.
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{"--gtest_filter=QtOptionsChild.*"} + qtOptions);
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString()
                                   << child.readAllStandardError().toStdString();
    QFile left(leftFile);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    // Anything left here would be an option that the parser skips on Qt's behalf but Qt does not
    // take.
    EXPECT_EQ(left.readAll().toStdString(), "") << "Qt left these arguments in place";
}

}  // namespace

namespace {

TEST(DefaultDataServer, StoresAddressAndProtectedAccountOnlyWhenNoneIsSet) {
    bool stored = false;
    StoreDefaultDataServer("http://127.0.0.1:8417/plimbo", "frog:jar 7", &stored);
    EXPECT_TRUE(stored);
    EXPECT_EQ(settings::ReadText(settings::kServerBaseUrl), "http://127.0.0.1:8417/plimbo/");
    EXPECT_EQ(settings::ReadText(settings::kServerUserName), "frog");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "jar 7");
    EXPECT_NE(platform::Settings().GetProfileString("DataServer", "Password"),
              "jar 7");  // never in the clear

    // The user's own choice wins.
    StoreDefaultDataServer("http://other.example/", "x:y", &stored);
    EXPECT_FALSE(stored);
    EXPECT_EQ(settings::ReadText(settings::kServerBaseUrl), "http://127.0.0.1:8417/plimbo/");

    EXPECT_EQ(ParseCommandLine({"plimbo", "--default-data-server", "ftp://x/"}).exitCode, 2);
    EXPECT_EQ(ParseCommandLine({"plimbo", "--default-data-server", "http://x/"}).defaultDataServer,
              "http://x/");
}

// The installation's file (/etc/xdg) names the local server and a shared account: that is a default, so a
// user still stores a personal server, and the shared account never goes to it.
TEST(DefaultDataServer, InstallationsServerIsNoUserChoice) {
    const QString dir = plimbo_test::CurrentSandbox().SystemConfigDir() + "/Norvant";
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile system(dir + "/plimbo.ini");
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write("[DataServer]\nBaseURL=http://127.0.0.1:8417/plimbo/\nUserName=office\nPassword=shared\n");
    system.close();
    plimbo_test::XdgSandbox::ReopenSettings();
    ASSERT_EQ(settings::ReadText(settings::kServerBaseUrl), "http://127.0.0.1:8417/plimbo/");
    EXPECT_FALSE(settings::UserNamesDataServer());

    bool stored = false;
    StoreDefaultDataServer("https://weather.example/frog", "", &stored);
    EXPECT_TRUE(stored);
    EXPECT_EQ(settings::ReadText(settings::kServerBaseUrl), "https://weather.example/frog/");
    EXPECT_EQ(settings::ReadText(settings::kServerUserName), "");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "");
    EXPECT_TRUE(settings::UserNamesDataServer());

    // Now the user's file names one: a second call changes nothing, not even with an account.
    const QString message = StoreDefaultDataServer("http://other.example/", "x:y", &stored);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(message.contains("nothing changed")) << message.toStdString();
    EXPECT_EQ(settings::ReadText(settings::kServerBaseUrl), "https://weather.example/frog/");

    // The same with an account: it is stored protected beside the address.
    QFile::remove(plimbo_test::CurrentSandbox().SettingsFile());
    plimbo_test::XdgSandbox::ReopenSettings();
    StoreDefaultDataServer("https://weather.example/", "me:pass word", &stored);
    EXPECT_TRUE(stored);
    EXPECT_EQ(settings::ReadText(settings::kServerUserName), "me");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "pass word");
}

// --data-server: the frog uses the address and no account for this run; nothing reaches the settings file.
TEST(RunDataServer, ReplacesTheStoredServerAndAccountWithoutWriting) {
    bool stored = false;
    StoreDefaultDataServer("https://mine.example/", "me:secret", &stored);
    ASSERT_TRUE(stored);
    QFile file(plimbo_test::CurrentSandbox().SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    std::string program = "plimbo", option = "--data-server", url = "http://127.0.0.1:40001/plimbo/";
    char* argv[] = {program.data(), option.data(), url.data(), nullptr};
    EXPECT_EQ(HandleCommandLine(3, argv), std::nullopt);
    EXPECT_EQ(settings::ReadText(settings::kServerBaseUrl), url);
    EXPECT_EQ(settings::ReadText(settings::kServerUserName), "");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "");
    EXPECT_EQ(settings::ReadText(settings::kProxyServer), "");  // other sections read as stored

    settings::UseDataServerForThisRun({});
    EXPECT_EQ(settings::ReadText(settings::kServerBaseUrl), "https://mine.example/");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "secret");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

}  // namespace
