#include "platform/autostart_entry.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "platform/link_opener.h"
#include "tests/support/xdg_sandbox.h"

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Program folders whose names hold everything the Exec quoting must protect; '%' takes another form of
// Exec (GLib looks for the program before it undoes "%%"), so it has a folder of its own.
const QString kAwkwardFolder = QStringLiteral("my \"quoted\" 'apps' $HOME `id` back\\slash; rm -rf ~ &");
// In an Exec line a bare %u is a field code and %% stands for one percent sign, so a writer that
// left this name as it is would lose or change part of the path.
const QString kPercentFolder = QStringLiteral("100%u \"%%\" %1 $0 `id`");

// The parameter is the name of the program's folder. Only the TEST_P tests may call GetParam; the
// TEST_F tests on the same fixture use program_, which lies in kAwkwardFolder.
class AutostartEntry : public testing::TestWithParam<QString> {
protected:
    void SetUp() override {
        root_ = plimbo_test::CurrentSandbox().Root();
        marker_ = root_ + "/started";
        // MakeProgram reads root_ and marker_, so both must be set before this call.
        program_ = MakeProgram(kAwkwardFolder);
    }

    // A program in `folder` that writes its argument count to the marker file.
    QString MakeProgram(const QString& folder) {
        const QString dir = root_ + "/" + folder;
        EXPECT_TRUE(QDir().mkpath(dir));
        const QString program = dir + "/plimbo test";
        QFile file(program);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // printf adds no newline, so after a start without arguments the marker holds exactly "0".
        // The marker path stands in single quotes in the script, so the sandbox root must not
        // contain one.
        file.write(("#!/bin/sh\nprintf '%s' \"$#\" > '" + marker_ + "'\n").toUtf8());
        file.close();
        // The script is started directly by its path, which needs the execute bit.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }

    // The entry's program and arguments as a desktop reads them: string escapes, quoting, field codes.
    std::optional<QStringList> ReadBack(const QString& name) const {
        const QString path = platform::AutostartEntryPath(name);
        const auto entry = platform::ReadDesktopEntryExec(path);
        // An entry that cannot be read, or an Exec that cannot be split, gives nullopt, which
        // differs from every list and so fails the comparisons.
        if (!entry) return std::nullopt;
        const auto args = platform::SplitDesktopExec(entry->exec);
        if (!args) return std::nullopt;
        return platform::ExpandDesktopFieldCodes(*args, {}, *entry, path);
    }

    // The marker lies directly in root_ and the programs one folder down, so listing the files of
    // root_ shows the marker plus whatever a misread command may have created there.
    QString root_, program_, marker_;
};

TEST_P(AutostartEntry, IsWrittenWhereTheDesktopLooksAndPassesValidation) {
    ASSERT_TRUE(platform::WriteAutostartEntry("plimbo", MakeProgram(GetParam())));
    const QString path = plimbo_test::CurrentSandbox().ConfigHome() + "/autostart/plimbo.desktop";
    EXPECT_EQ(platform::AutostartEntryPath("plimbo"), path);
    ASSERT_TRUE(QFileInfo::exists(path));

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    QProcess validate;
    validate.start(validator, {path});
    ASSERT_TRUE(validate.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    EXPECT_EQ(validate.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("error", Qt::CaseInsensitive)) << output.toStdString();
}

TEST_F(AutostartEntry, ExecIsTheProgramPathAlone) {
    ASSERT_TRUE(platform::WriteAutostartEntry("plimbo", program_));
    EXPECT_EQ(ReadBack("plimbo"), QStringList{program_});
}

TEST_P(AutostartEntry, ExecStartsExactlyThatProgram) {
    const QString program = MakeProgram(GetParam());
    ASSERT_TRUE(platform::WriteAutostartEntry("plimbo", program));
    const auto command = ReadBack("plimbo");
    ASSERT_TRUE(command.has_value());
    ASSERT_FALSE(command->isEmpty());
    // Only the last word is compared, because the Exec form for '%' may put other words before the
    // program. That nothing follows it is shown by the "0" in the marker.
    EXPECT_EQ(command->back(), program);

    // A file created under a relative name by a wrongly split command now lands in root_, where
    // the listing at the end finds it.
    QDir::setCurrent(root_);
    EXPECT_EQ(platform::StartProgram(*command), platform::kLinkOpened);
    QFile marker(marker_);
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly)) << "the program did not start";
    EXPECT_EQ(marker.readAll(), "0") << "it got arguments";
    EXPECT_EQ(QDir(root_).entryList(QDir::Files), QStringList{"started"}) << "something else ran";
}

TEST_P(AutostartEntry, GLibStartsTheSameProgram) {
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty()) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    ASSERT_TRUE(platform::WriteAutostartEntry("plimbo", MakeProgram(GetParam())));
    QProcess launch;
    launch.setWorkingDirectory(root_);
    launch.start(gio, {"launch", platform::AutostartEntryPath("plimbo")});
    ASSERT_TRUE(launch.waitForFinished(60000));
    ASSERT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // gio returns once the program is started, not when it ends: wait for its marker file.
    for (int i = 0; i < 1200 && !QFileInfo::exists(marker_); ++i) QThread::msleep(25);
    // The wait gives up after 1200 rounds of 25 ms, about 30 seconds; a program that never ran
    // then fails here.
    QFile marker(marker_);
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), "0");
    EXPECT_EQ(QDir(root_).entryList(QDir::Files), QStringList{"started"});
}

INSTANTIATE_TEST_SUITE_P(AwkwardPaths, AutostartEntry, testing::Values(kAwkwardFolder, kPercentFolder));

TEST_F(AutostartEntry, WritingAgainReplacesTheEntry) {
    ASSERT_TRUE(platform::WriteAutostartEntry("plimbo", "/old/place/plimbo"));
    ASSERT_TRUE(platform::WriteAutostartEntry("plimbo", program_));
    EXPECT_EQ(ReadBack("plimbo"), QStringList{program_});
    // The refused write must also leave the existing entry as it was, which the second read
    // checks.
    EXPECT_FALSE(platform::WriteAutostartEntry("plimbo", {})) << "no program, no entry";
    EXPECT_EQ(ReadBack("plimbo"), QStringList{program_});
}

TEST_F(AutostartEntry, DeletingRemovesOnlyOurEntry) {
    const QString folder = plimbo_test::CurrentSandbox().ConfigHome() + "/autostart";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile other(folder + "/other.desktop");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The same bytes are compared at the end, so the neighbour's file must be neither removed nor
    // rewritten.
    other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    other.close();
    ASSERT_TRUE(platform::WriteAutostartEntry("plimbo", program_));

    EXPECT_TRUE(platform::DeleteAutostartEntry("plimbo"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"other.desktop"});

    EXPECT_FALSE(platform::DeleteAutostartEntry("plimbo")) << "nothing to delete";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"other.desktop"});
    QFile kept(folder + "/other.desktop");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
}

}  // namespace
