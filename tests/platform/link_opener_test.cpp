#include "platform/link_opener.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/xdg_sandbox.h"

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using platform::DesktopEntryExec;

// Puts fake xdg-open, xdg-mime and browser scripts into a folder that is the whole PATH, so the real tools
// (if installed) are never found. Each fake records its arguments one file per argument, using shell
// built-ins only, so the test sees exactly the argument list the program received.
class FakeDesktop : public testing::Test {
protected:
    void SetUp() override {
        root_ = plimbo_test::CurrentSandbox().Root();
        bin_ = root_ + "/bin";
        QDir().mkpath(bin_);
        dataDirs_ = root_ + "/share";
        QDir().mkpath(dataDirs_ + "/applications");
        // Both values are read before the setenv calls below replace them; TearDown has no other
        // source for the old state.
        savedPath_ = Getenv("PATH");
        savedDataDirs_ = Getenv("XDG_DATA_DIRS");
        ::setenv("PATH", bin_.toLocal8Bit().constData(), 1);
        ::setenv("XDG_DATA_DIRS", dataDirs_.toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        Restore("PATH", savedPath_);
        Restore("XDG_DATA_DIRS", savedDataDirs_);
    }

    static std::optional<std::string> Getenv(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    // A script `name` in bin that logs its arguments to <root>/<name>.log/ and then runs `tail`.
    void WriteRecorder(const QString& name, const QString& tail) {
        const QString log = root_ + "/" + name + ".log";
        WriteScript(bin_ + "/" + name,
                    "#!/bin/sh\n"
                    "/bin/rm -rf '" +
                        log + "'; /bin/mkdir '" + log +
                        "' || exit 99\n"
                        "n=0\n"
                        "for a in \"$@\"; do n=$((n+1)); printf '%s' \"$a\" > '" +
                        log +
                        "'/$n; done\n"
                        "printf '%s' $n > '" +
                        log + "'/count\n" + tail + "\n");
    }
    static void WriteScript(const QString& path, const QString& text, bool executable = true) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) permissions |= QFile::ExeOwner;
        file.setPermissions(permissions);
    }
    // The arguments a recorder received, or nullopt when it never ran.
    std::optional<QStringList> Arguments(const QString& name) const {
        const QString log = root_ + "/" + name + ".log";
        QFile countFile(log + "/count");
        if (!countFile.open(QIODevice::ReadOnly)) return std::nullopt;
        const int count = countFile.readAll().toInt();
        QStringList args;
        for (int i = 1; i <= count; ++i) {
            QFile arg(log + "/" + QString::number(i));
            if (!arg.open(QIODevice::ReadOnly)) return std::nullopt;
            args << QString::fromUtf8(arg.readAll());
        }
        return args;
    }
    void WriteXdgMime(const QString& answer) { WriteRecorder("xdg-mime", "printf '%s\\n' '" + answer + "'"); }
    void WriteDesktopEntry(const QString& relativePath, const QString& exec) {
        const QString path = dataDirs_ + "/applications/" + relativePath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteScript(path,
                    "[Desktop Entry]\nType=Application\nName=Fake Browser\nIcon=fake\nExec=" + exec + "\n",
                    false);
    }

    QString root_, bin_, dataDirs_;
    // nullopt means the variable was not set, and Restore then unsets it again.
    std::optional<std::string> savedPath_, savedDataDirs_;
};

// Everything a shell would act on, in one address.
const QString kHostileUrl =
    QStringLiteral("http://example.invalid/a b\"c'd;e`touch INJECTED`$(touch INJECTED)&&|*?<>\\%u%1 ~#");

TEST_F(FakeDesktop, XdgOpenGetsTheAddressAsItsOnlyArgumentAndNothingElseRuns) {
    WriteRecorder("xdg-open", "exit 0");
    // The address names INJECTED without a folder, so it would resolve against the current folder,
    // which has to be the one inspected below.
    QDir::setCurrent(root_);
    EXPECT_EQ(platform::OpenUrlInBrowser(kHostileUrl), platform::kLinkOpened);
    // An optional without a value never equals a list, so this also fails if the script did not
    // run. Had the address been split at its space, the list would hold more than one entry.
    EXPECT_EQ(Arguments("xdg-open"), QStringList{kHostileUrl});
    EXPECT_FALSE(QFileInfo::exists(root_ + "/INJECTED"));
    EXPECT_FALSE(Arguments("xdg-mime").has_value()) << "no fallback after a success";
}

TEST_F(FakeDesktop, XdgOpenResultsMapOntoTheLinkNumbers) {
    struct Case {
        const char* tail;
        int expected;
    };
    const Case cases[] = {
        {"exit 0", 42}, {"exit 1", 1}, {"exit 2", 2},     {"exit 3", 31},
        {"exit 4", 27}, {"exit 9", 1}, {"kill -9 $$", 1},
    };
    for (const Case& c : cases) {
        QDir(root_ + "/xdg-open.log").removeRecursively();
        WriteRecorder("xdg-open", c.tail);
        EXPECT_EQ(platform::RunXdgOpen("http://example.invalid/"), c.expected) << c.tail;
    }
}

// Covers three starts that fail before any script line runs: no file gives 2, a file without
// execute permission gives 5, and an executable file the system cannot load gives 11.
TEST_F(FakeDesktop, ProgramsThatCannotStartMapOntoTheLinkNumbers) {
    EXPECT_EQ(platform::RunXdgOpen("http://example.invalid/"), 2) << "xdg-open missing";
    // The text is a working script, so the missing permission is the only thing that can stop it.
    WriteScript(bin_ + "/xdg-open", "#!/bin/sh\nexit 0\n", /*executable=*/false);
    EXPECT_EQ(platform::RunXdgOpen("http://example.invalid/"), 5) << "not executable";
    WriteScript(bin_ + "/xdg-open", QString(QChar(0x7f)) + "garbage, no interpreter line\n");
    EXPECT_EQ(platform::RunXdgOpen("http://example.invalid/"), 11) << "not a program";
}

TEST_F(FakeDesktop, ACommandOverTheLimitIsNotRun) {
    WriteRecorder("xdg-open", "exit 0");
    const QString longUrl =
        "http://example.invalid/" + QString(platform::kMaxCommandLength, QLatin1Char('x'));
    EXPECT_EQ(platform::RunXdgOpen(longUrl), 8);
    EXPECT_FALSE(Arguments("xdg-open").has_value());
    EXPECT_EQ(platform::StartProgram({"xdg-open", longUrl}), 8);
    EXPECT_FALSE(Arguments("xdg-open").has_value());
}

// Follows the whole fallback: xdg-open ends with 3, xdg-mime is asked for the text/html handler
// and names fakebrowser.desktop, and that entry's Exec line is expanded and started. The handler's
// success replaces the failure of xdg-open.
TEST_F(FakeDesktop, WhenXdgOpenFailsTheRegisteredHtmlHandlerGetsTheAddress) {
    WriteRecorder("xdg-open", "exit 3");
    WriteXdgMime("fakebrowser.desktop");
    WriteRecorder("fakebrowser", "exit 0");
    WriteDesktopEntry("fakebrowser.desktop", "fakebrowser --new-window %u");
    QDir::setCurrent(root_);

    EXPECT_EQ(platform::OpenUrlInBrowser(kHostileUrl), platform::kLinkOpened);
    EXPECT_EQ(Arguments("xdg-mime"), (QStringList{"query", "default", "text/html"}));
    EXPECT_EQ(Arguments("fakebrowser"), (QStringList{"--new-window", kHostileUrl}));
    EXPECT_FALSE(QFileInfo::exists(root_ + "/INJECTED"));
}

TEST_F(FakeDesktop, AHandlerInAVendorFolderIsFoundByItsDesktopFileId) {
    WriteXdgMime("vendor-fakebrowser.desktop");
    WriteRecorder("fakebrowser", "exit 0");
    WriteDesktopEntry("vendor/fakebrowser.desktop", "fakebrowser \"%1\"");
    const auto command = platform::HtmlHandlerCommand("http://example.invalid/");
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(*command, (QStringList{"fakebrowser", "http://example.invalid/"}));
}

// An xdg-open exit status of 3 gives 31, and that number must come back while no handler command
// can be formed. Once an entry is found, the handler's own result counts: fakebrowser has no
// script in bin, so the last call gives 2.
TEST_F(FakeDesktop, WithoutAUsableHandlerTheResultOfXdgOpenStands) {
    WriteRecorder("xdg-open", "exit 3");
    EXPECT_EQ(platform::OpenUrlInBrowser("http://example.invalid/"), 31) << "no xdg-mime";

    struct Case {
        const char* answer;
        const char* why;
    };
    const Case cases[] = {
        {"../../../bin/evil.desktop", "a path, not an id"},
        {"missing.desktop", "no such entry"},
        {"fakebrowser", "not a desktop file id"},
    };
    // The entry exists, so the answer `fakebrowser` can fail only because it lacks the .desktop
    // ending.
    WriteDesktopEntry("fakebrowser.desktop", "fakebrowser %u");
    for (const Case& c : cases) {
        QDir(root_ + "/xdg-mime.log").removeRecursively();
        WriteXdgMime(c.answer);
        EXPECT_EQ(platform::OpenUrlInBrowser("http://example.invalid/"), 31) << c.why;
    }
    QDir(root_ + "/xdg-mime.log").removeRecursively();
    WriteXdgMime("fakebrowser.desktop");
    EXPECT_EQ(platform::OpenUrlInBrowser("http://example.invalid/"), 2) << "the handler's program is missing";
}

TEST(DesktopExec, SplitsAndExpandsAsTheDesktopEntrySpecificationSays) {
    const DesktopEntryExec entry{{}, "Fake Browser", "fake-icon"};
    const QString url = "http://example.invalid/a b";
    struct Case {
        const char* exec;
        QStringList expected;
    };
    const Case cases[] = {
        {"browser %u", {"browser", url}},
        {"browser %U", {"browser", url}},
        {"browser %f", {"browser", url}},
        {"browser \"%1\"", {"browser", url}},
        {"browser %1", {"browser", url}},
        {"browser", {"browser", url}},
        {"browser --new-tab", {"browser", "--new-tab", url}},
        {"  browser   %u  ", {"browser", url}},
        {"\"/opt/my browser/bin\" --url=%u", {"/opt/my browser/bin", "--url=" + url}},
        {"browser %u %U %F", {"browser", url}},
        {"browser %d %D %n %N %v %m %u", {"browser", url}},
        {"browser %i %c %k %% %u",
         {"browser", "--icon", "fake-icon", "Fake Browser", "/e.desktop", "%", url}},
        {"browser %x %u", {"browser", url}},
        {"\"a\\\"b\\\\c\\$d\\`e\" %u", {"a\"b\\c$d`e", url}},
        {"browser \"\" %u", {"browser", "", url}},
    };
    for (const Case& c : cases) {
        const auto args = platform::SplitDesktopExec(c.exec);
        ASSERT_TRUE(args.has_value()) << c.exec;
        EXPECT_EQ(platform::ExpandDesktopFieldCodes(*args, url, entry, "/e.desktop"), c.expected) << c.exec;
    }
    EXPECT_FALSE(platform::SplitDesktopExec("\"unterminated %u").has_value());
    EXPECT_FALSE(platform::SplitDesktopExec("   ").has_value());
    EXPECT_FALSE(platform::SplitDesktopExec("\"\" %u").has_value()) << "no program";
}

TEST(DesktopExec, ReadsTheMainGroupWithItsStringEscapes) {
    const QString path = plimbo_test::CurrentSandbox().Root() + "/entry.desktop";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "# comment\n"
        "[Desktop Entry]\n"
        "Name=Fake\n"
        "Exec[de]=localised\n"
        "Exec = \"/a\\sb/c\\\\\\\\d\" %u\n"
        "[Desktop Action new]\n"
        "Exec=other\n");
    file.close();
    const auto entry = platform::ReadDesktopEntryExec(path);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->exec, "\"/a b/c\\\\d\" %u");
    EXPECT_EQ(entry->name, "Fake");
    EXPECT_EQ(platform::SplitDesktopExec(entry->exec), (QStringList{"/a b/c\\d", "%u"}));
    EXPECT_FALSE(platform::ReadDesktopEntryExec(path + ".missing").has_value());
}

}  // namespace
