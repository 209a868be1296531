// The installation as `cmake --install` stages it (DESTDIR, the configured prefix): exactly the expected
// files with their modes, the programs answering their command lines without a display, and the installed
// settings file, desktop entry, man pages and the data server's system units as their readers see them.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "build_config.h"
#include "settings/settings_catalogue.h"
#include "tests/support/xdg_sandbox.h"

namespace {

// Installs the build into a temporary folder once per test suite and examines the result there.
// DESTDIR puts the folder in front of each installed path, so Staged() turns a path of the target
// machine into the real one, while texts inside the files must still name the path without it.
// SetUp() stops a test early if staging failed, and RunProgram() serves both the installation and
// the installed programs. Files that depend on the build, such as the data server's and the icons,
// are expected or skipped according to the build's constants and folders.
const QString kPrefix = QStringLiteral(PLIMBO_INSTALL_PREFIX);
const QString kSystemConfig = QStringLiteral(PLIMBO_SYSTEM_CONFIG_DIR) + "/Norvant/plimbo.ini";
const QString kBuildIcons = QStringLiteral(PLIMBO_BINARY_DIR "/res/icons/hicolor");
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr bool kHaveDataServer = PLIMBO_HAVE_DATASERVER;
constexpr bool kPackageBuild = PLIMBO_PACKAGE_BUILD;

// The exit code means something only when ran is true. A program that did not start, crashed or
// timed out has ran false, whatever the code says.
struct Finished {
    bool ran = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end; without a display unless the caller's environment names one.
Finished RunProgram(const QString& program, const QStringList& args, QProcessEnvironment env = {}) {
    // An empty environment stands for the default, the caller's own without its display variables.
    // One that is passed in is used unchanged, so it must be complete.
    if (env.isEmpty()) {
        env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Finished result;
    // Waits up to two minutes. waitForFinished() also returns false when the program could not be
    // started, and the exit status rules out a crash.
    result.ran = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

class InstallTree : public testing::Test {
protected:
    // One staged installation for all tests of the program.
    static void SetUpTestSuite() {
        stage_ = std::make_unique<QTemporaryDir>();
        // Starts from the full environment, since RunProgram() adds nothing to one it is given and
        // cmake may need PATH and the like.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", stage_->path());
        installed_ =
            RunProgram(PLIMBO_CMAKE_COMMAND, {"--install", PLIMBO_BINARY_DIR, "--prefix", kPrefix}, env);
    }
    // Destroying the QTemporaryDir removes the staged files.
    static void TearDownTestSuite() { stage_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(stage_->isValid());
        // A failed assertion here keeps the test body from running, so a broken installation is
        // reported with cmake's own output and not as a row of absent files.
        ASSERT_TRUE(installed_.ran && installed_.exitCode == 0)
            << installed_.out.toStdString() << installed_.err.toStdString();
    }

    // An installed path (absolute, as on the target machine) inside the stage.
    static QString Staged(const QString& path) { return stage_->path() + path; }

    // A file that cannot be opened reads as an empty string, so it surfaces as a failed check of
    // the content in the calling test.
    static QString ReadStaged(const QString& path) {
        QFile file(Staged(path));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Looks in the build tree and not in the stage. Icons that were drawn but not installed
    // therefore count as a failure, not as a reason to skip.
    static bool HaveIcons() { return QFileInfo(kBuildIcons).isDir(); }

    static inline std::unique_ptr<QTemporaryDir> stage_;
    static inline Finished installed_;
};

TEST_F(InstallTree, HoldsExactlyTheFilesOfAnInstallationWithTheirModes) {
    std::set<std::string> expected = {
        (kPrefix + "/bin/plimbo").toStdString(),
        (kPrefix + "/share/applications/de.norvant.Plimbo.desktop").toStdString(),
        (kPrefix + "/share/man/man1/plimbo.1.gz").toStdString(),
        (kPrefix + "/share/doc/plimbo/copyright").toStdString(),
        (kPrefix + "/share/doc/plimbo/changelog.gz").toStdString(),
        kSystemConfig.toStdString(),
        // The croak helper, where the installed program looks for it (bin/../lib/plimbo).
        (kPrefix + "/lib/plimbo/plimbo-croak").toStdString(),
    };
    if (kHaveDataServer) {
        expected.insert((kPrefix + "/bin/plimbo-dataserver").toStdString());
        expected.insert((kPrefix + "/share/man/man1/plimbo-dataserver.1.gz").toStdString());
        expected.insert((kPrefix + "/lib/systemd/system/plimbo-dataserver.service").toStdString());
        expected.insert((kPrefix + "/lib/systemd/system/plimbo-dataserver.socket").toStdString());
    }
    if (kPackageBuild) expected.insert((kPrefix + "/share/lintian/overrides/plimbo").toStdString());
    if (HaveIcons()) {
        for (const int size : kIconSizes) {
            expected.insert(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/plimbo.png")
                                .arg(kPrefix)
                                .arg(size)
                                .toStdString());
        }
    }

    std::set<std::string> staged;
    QDirIterator it(stage_->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString installed = path.mid(stage_->path().size());
        staged.insert(installed.toStdString());
        const bool program =
            installed.startsWith(kPrefix + "/bin/") || installed == kPrefix + "/lib/plimbo/plimbo-croak";
        const auto mode = QFile::permissions(path);
        const auto expectedMode =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther |
            (program ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther : QFile::Permissions());
        // Qt reports the owner's bits twice (ReadUser ...), so only the owner, group and other bits count.
        constexpr auto kMask = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                               QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                               QFile::ExeOther;
        EXPECT_EQ(mode & kMask, expectedMode) << installed.toStdString();
    }
    EXPECT_EQ(staged, expected);
}

struct ProgramCase {
    const char* name;
    const char* program;
    QStringList args;
    int exitCode;
    QString outStartsWith;  // empty: nothing on standard output
    QString errContains;    // empty: nothing on standard error
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.program << " " << c.args.join(' ').toStdString();
}

// Answers to a request exit with 0 and leave standard error empty; usage errors exit with 2 and
// leave standard output empty.
const ProgramCase kProgramCases[] = {
    {"Version",
     "plimbo",
     {"--version"},
     0,
     QStringLiteral("plimbo %1\n").arg(QString::fromLatin1(build_config::kVersion)),
     {}},
    {"Help", "plimbo", {"--help"}, 0, "Usage: plimbo [OPTION]...\n", {}},
    {"VersionAfterAnX11Option", "plimbo", {"-display", ":0", "-v"}, 0, "plimbo ", {}},
    {"UnknownOption", "plimbo", {"--no-such-option"}, 2, {}, "plimbo: Unknown option 'no-such-option'."},
    {"StrayArgument", "plimbo", {"Berlin"}, 2, {}, "plimbo: unexpected argument 'Berlin'"},
    {"DataServerHelp", "plimbo-dataserver", {"--help"}, 0, "Usage: plimbo-dataserver", {}},
    {"DataServerUnknownOption", "plimbo-dataserver", {"--no-such-option"}, 2, {}, "plimbo-dataserver: "},
};

// InstallTree is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class InstalledProgram : public InstallTree, public testing::WithParamInterface<ProgramCase> {};

TEST_P(InstalledProgram, AnswersItsCommandLineWithoutADisplay) {
    const ProgramCase& c = GetParam();
    if (QString(c.program) == "plimbo-dataserver" && !kHaveDataServer)
        GTEST_SKIP() << "no data server in this build";
    // No environment is passed, so RunProgram() takes the display variables away.
    const Finished run = RunProgram(Staged(kPrefix + "/bin/" + c.program), c.args);
    ASSERT_TRUE(run.ran) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    if (c.outStartsWith.isEmpty()) {
        EXPECT_EQ(run.out.toStdString(), "");
    } else {
        // Only the beginning is compared, which leaves the rest of a help text free to change.
        EXPECT_TRUE(run.out.startsWith(c.outStartsWith)) << run.out.toStdString();
    }
    if (c.errContains.isEmpty()) {
        // Standard error must be wholly empty, so even a warning printed by a library fails the
        // case.
        EXPECT_EQ(run.err.toStdString(), "");
    } else {
        EXPECT_TRUE(run.err.contains(c.errContains)) << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, InstalledProgram, testing::ValuesIn(kProgramCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs the names to be unique, which binds the name column of the
                             // table.
                             return std::string(info.param.name);
                         });

// The installation's settings file, where the settings store looks for it (the system configuration
// folder of the sandbox).
class InstalledSettingsFile : public InstallTree {
protected:
    void UseAsSystemSettings(const QString& text) {
        const QString dir = plimbo_test::CurrentSandbox().SystemConfigDir() + "/Norvant";
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile file(dir + "/plimbo.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        // Closed before the settings are reopened, so that the whole text is on disk by then.
        file.close();
        plimbo_test::XdgSandbox::ReopenSettings();
    }
};

TEST_F(InstalledSettingsFile, GivesEveryUserTheDataServerAddressAndNoAccount) {
    const auto mode = QFile::permissions(Staged(kSystemConfig));
    EXPECT_TRUE(mode & QFile::ReadOther) << "every user's frog reads the installation's file";
    // The staged file is copied into the sandbox, so the values below come through the program's
    // own settings reader.
    UseAsSystemSettings(ReadStaged(kSystemConfig));
    EXPECT_EQ(settings::ReadText(settings::kServerBaseUrl), build_config::kDataServerUrl);
    EXPECT_EQ(settings::ReadText(settings::kServerUserName), "");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "");
}

TEST_F(InstalledSettingsFile, AccountWrittenAsItsCommentsSayReadsBackExactly) {
    QString text = ReadStaged(kSystemConfig);
    // replace() does nothing when its pattern is absent, so this check keeps a changed template
    // from showing up later as a puzzling wrong value.
    ASSERT_TRUE(text.contains("\nUserName=\n") && text.contains("\nPassword=\n")) << text.toStdString();
    // Quoted, as the file's comments ask for a value holding ',', ';', '"' or '\'.
    text.replace("\nUserName=\n", "\nUserName=frog keeper\n");
    // Without the C++ escapes the file gets "a,b;c\"d\\e f" with its outer quotes, and reading
    // must give a,b;c"d\e f. The newlines around the pattern limit it to a line with an empty
    // value, and putting them back leaves neighbouring lines intact.
    text.replace("\nPassword=\n", "\nPassword=\"a,b;c\\\"d\\\\e f\"\n");
    UseAsSystemSettings(text);
    EXPECT_EQ(settings::ReadText(settings::kServerUserName), "frog keeper");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "a,b;c\"d\\e f");
}

// The installed file names the machine's server: that is the installation's default, so the installed
// program still stores a user's own server with its account (protected), once.
TEST_F(InstalledSettingsFile, LeavesTheUserFreeToStoreAServerOfTheirOwn) {
    UseAsSystemSettings(ReadStaged(kSystemConfig));
    ASSERT_EQ(settings::ReadText(settings::kServerBaseUrl), build_config::kDataServerUrl);
    const auto store = [](const QString& url) {
        return RunProgram("/bin/sh", {"-c", "printf 'me:pass word\\n' | \"$1\" --default-data-server \"$2\"",
                                      "sh", Staged(kPrefix + "/bin/plimbo"), url});
    };
    const Finished first = store("https://weather.example/plimbo/");
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out.toStdString(),
              "Stored the data server https://weather.example/plimbo/ with the account of me.\n");
    plimbo_test::XdgSandbox::ReopenSettings();
    EXPECT_EQ(settings::ReadText(settings::kServerBaseUrl), "https://weather.example/plimbo/");
    EXPECT_EQ(settings::ReadText(settings::kServerUserName), "me");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "pass word");

    const Finished second = store("https://other.example/");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains("nothing changed")) << second.out.toStdString();
    plimbo_test::XdgSandbox::ReopenSettings();
    EXPECT_EQ(settings::ReadText(settings::kServerBaseUrl), "https://weather.example/plimbo/");
}

TEST_F(InstallTree, DesktopEntryStartsTheInstalledProgramWithItsIconInTenLanguages) {
    const QString entry = ReadStaged(kPrefix + "/share/applications/de.norvant.Plimbo.desktop");
    const QStringList lines = entry.split('\n');
    EXPECT_TRUE(lines.contains("Exec=plimbo"));
    // Exec names the program without a folder, so its presence in bin is checked separately.
    EXPECT_TRUE(QFileInfo(Staged(kPrefix + "/bin/plimbo")).isExecutable());
    EXPECT_TRUE(lines.contains("Icon=plimbo"));
    EXPECT_TRUE(lines.contains("Name=Plimbo"));
    std::set<std::string> commentLanguages;
    for (const QString& line : lines) {
        // The prefix is 8 characters long. In Comment[de]= the bracket closes at index 10, so 2
        // characters are taken: de.
        if (line.startsWith("Comment["))
            commentLanguages.insert(line.mid(8, line.indexOf(']') - 8).toStdString());
    }
    // The one untagged comment and the nine tagged ones below make up the ten languages.
    EXPECT_TRUE(lines.filter(QRegularExpression("^Comment=.+")).size() == 1);
    EXPECT_EQ(commentLanguages,
              (std::set<std::string>{"cs", "da", "de", "es", "fr", "hu", "it", "nl", "pl"}));
}

TEST_F(InstallTree, IconsHaveTheSizeOfTheirFolder) {
    if (!HaveIcons()) GTEST_SKIP() << "the build has drawn no icons (tools/artgen)";
    for (const int size : kIconSizes) {
        const QString path =
            Staged(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/plimbo.png").arg(kPrefix).arg(size));
        const QImage icon(path);
        // An icon that cannot be loaded is a null image of size 0x0, so an absent file fails here
        // too.
        EXPECT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
    }
}

TEST_F(InstallTree, ManPagesAreCompressedWithoutTimeStampAndFormatWithoutWarnings) {
    const QString groff = QStandardPaths::findExecutable("groff");
    QStringList pages = {"plimbo.1.gz"};
    if (kHaveDataServer) pages << "plimbo-dataserver.1.gz";
    for (const QString& page : pages) {
        const QString path = Staged(kPrefix + "/share/man/man1/" + page);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // These bytes are the two magic bytes, the method, the flags and the four-byte time stamp.
        // A stored name or time would make the file depend on when and from what it was packed.
        const QByteArray header = file.read(8);
        ASSERT_EQ(header.size(), 8);
        EXPECT_EQ(header.left(2), QByteArray("\x1f\x8b")) << "gzip";
        EXPECT_EQ(header[3] & 0x08, 0) << "no file name in the gzip header";
        // The length is given explicitly, because a plain literal of zero bytes would count as
        // empty.
        EXPECT_EQ(header.mid(4, 4), QByteArray(4, '\0')) << "no time stamp in the gzip header";
        // Without groff the header checks still stand and only the formatting is left out.
        if (groff.isEmpty()) continue;
        // The word after the script becomes $0, so path is $1 and groff is $2. Passed as arguments
        // and quoted, they may contain spaces. The -z option drops the formatted page, and -ww
        // turns on all warnings.
        const Finished text =
            RunProgram("/bin/sh", {"-c", "gzip -dc \"$1\" | \"$2\" -man -ww -z -Tutf8", "sh", path, groff});
        // The pipeline returns groff's exit code; a complaint from gzip shows up in the error text
        // checked next.
        EXPECT_EQ(text.exitCode, 0) << page.toStdString();
        EXPECT_EQ(text.err.toStdString(), "") << page.toStdString();
    }
}

// plimbo(1) describes every option that plimbo --help lists.
TEST_F(InstallTree, ManPageDescribesEveryOptionOfTheHelpText) {
    const Finished help = RunProgram(Staged(kPrefix + "/bin/plimbo"), {"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const Finished page = RunProgram(
        "/bin/sh", {"-c", "gzip -dc \"$1\"", "sh", Staged(kPrefix + "/share/man/man1/plimbo.1.gz")});
    ASSERT_EQ(page.exitCode, 0);
    QString source = page.out;
    source.replace("\\-", "-");
    const QRegularExpression option("(?:^  |, )(--?[a-z][a-z-]*)", QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = option.globalMatch(help.out); it.hasNext(); ++count) {
        const QString name = it.next().captured(1);
        const QRegularExpression described(
            "^\\.B[IR]? (.* )?\"?" + QRegularExpression::escape(name) + "(?![a-z-])",
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(described.match(source).hasMatch())
            << name.toStdString() << " is not described in plimbo(1)";
    }
    EXPECT_GE(count, 6) << help.out.toStdString();
}

// One server for the machine: the socket on the frog's default port starts the installed program, which
// runs as a user of its own with a state folder and the sandboxing of a network-facing service.
TEST_F(InstallTree, SystemUnitsStartTheInstalledDataServerOnItsSocket) {
    if (!kHaveDataServer) GTEST_SKIP() << "no data server in this build";
    const QString service = kPrefix + "/lib/systemd/system/plimbo-dataserver.service";
    const QString socket = kPrefix + "/lib/systemd/system/plimbo-dataserver.socket";
    const QStringList serviceLines = ReadStaged(service).split('\n');
    const QStringList exec = serviceLines.filter(QRegularExpression("^ExecStart="));
    ASSERT_EQ(exec.size(), 1);
    EXPECT_EQ(exec.first(), "ExecStart=" + kPrefix + "/bin/plimbo-dataserver");
    EXPECT_TRUE(QFileInfo(Staged(kPrefix + "/bin/plimbo-dataserver")).isExecutable());
    for (const char* line :
         {"DynamicUser=yes", "StateDirectory=plimbo-dataserver", "NoNewPrivileges=yes",
          "ProtectSystem=strict", "ProtectHome=yes", "PrivateTmp=yes", "PrivateDevices=yes",
          "Requires=plimbo-dataserver.socket", "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX"}) {
        EXPECT_TRUE(serviceLines.contains(line)) << line;
    }
    const QUrl url(QString::fromLatin1(build_config::kDataServerUrl));
    const QStringList socketLines = ReadStaged(socket).split('\n');
    EXPECT_TRUE(socketLines.contains(QStringLiteral("ListenStream=127.0.0.1:%1").arg(url.port(80))))
        << ReadStaged(socket).toStdString();
    EXPECT_TRUE(socketLines.contains("WantedBy=sockets.target"));

    // systemd's own reading of the files: any key or value it does not understand is reported as
    // "<file>:<line>: ...". Other complaints concern this machine (no systemd running, the server not
    // installed here).
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (analyze.isEmpty()) return;
    const Finished verify = RunProgram(analyze, {"verify", "--man=no", Staged(socket), Staged(service)});
    EXPECT_FALSE(verify.err.contains(Staged(socket) + ":")) << verify.err.toStdString();
    EXPECT_FALSE(verify.err.contains(Staged(service) + ":")) << verify.err.toStdString();
}

}  // namespace
