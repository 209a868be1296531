// Every desktop entry of the repository, and the autostart entry the program writes, passes
// desktop-file-validate.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/autostart_entry.h"

namespace {

namespace fs = std::filesystem;

// The .desktop files below the source folder, relative to it; build trees (a folder holding
// CMakeCache.txt) and hidden folders are no part of the repository's own files.
std::vector<std::string> RepositoryEntries() {
    std::vector<std::string> found;
    const fs::path root = PLIMBO_SOURCE_DIR;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        if (it->is_directory()) {
            if (path.filename().string().starts_with(".") || fs::exists(path / "CMakeCache.txt")) {
                it.disable_recursion_pending();
            }
        } else if (path.extension() == ".desktop") {
            found.push_back(fs::relative(path, root).string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// desktop-file-validate's verdict: empty when the entry passes without an error or a warning.
std::string ValidationProblems(const QString& path) {
    QProcess validate;
    validate.start(QStandardPaths::findExecutable("desktop-file-validate"), {path});
    if (!validate.waitForFinished(60000)) return "desktop-file-validate did not finish";
    const std::string output =
        (validate.readAllStandardOutput() + validate.readAllStandardError()).toStdString();
    if (validate.exitCode() != 0 || output.find("warning:") != std::string::npos ||
        output.find("error:") != std::string::npos) {
        return "exit code " + std::to_string(validate.exitCode()) + ": " + output;
    }
    return {};
}

bool HaveValidator() {
    return !QStandardPaths::findExecutable("desktop-file-validate").isEmpty();
}

class RepositoryDesktopEntry : public testing::TestWithParam<std::string> {};

TEST_P(RepositoryDesktopEntry, PassesDesktopFileValidate) {
    if (!HaveValidator()) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    const QString path = QString::fromStdString((fs::path(PLIMBO_SOURCE_DIR) / GetParam()).string());
    EXPECT_EQ(ValidationProblems(path), "");
}

// A test name from a relative path: "packaging/de.norvant.Plimbo.desktop" ->
// "packaging_de_norvant_Plimbo_desktop".
std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Repository, RepositoryDesktopEntry, testing::ValuesIn(RepositoryEntries()),
                         TestName);

TEST(RepositoryDesktopEntries, IncludeTheInstalledApplicationEntry) {
    const std::vector<std::string> entries = RepositoryEntries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "packaging/de.norvant.Plimbo.desktop"),
              entries.end());
}

// The autostart entry as the options page writes it: for the installed program, and for a program whose
// path needs the quoted /bin/sh form of Exec.
class WrittenAutostartEntry : public testing::TestWithParam<const char*> {};

TEST_P(WrittenAutostartEntry, PassesDesktopFileValidate) {
    if (!HaveValidator()) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    ASSERT_TRUE(platform::WriteAutostartEntry(QStringLiteral("plimbo"), QString::fromUtf8(GetParam())));
    EXPECT_EQ(ValidationProblems(platform::AutostartEntryPath(QStringLiteral("plimbo"))), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, WrittenAutostartEntry,
                         testing::Values(PLIMBO_INSTALL_PREFIX "/bin/plimbo",
                                         "/home/anna/Meine Programme/\"Frosch\" 100%/$HOME/plimbo"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? "InstalledProgram" : "PathNeedingTheShellForm";
                         });

}  // namespace
