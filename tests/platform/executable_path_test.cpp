#include "platform/executable_path.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

namespace {

// A file system of a few executables and links, and the facts of a process on it.
platform::ExecutableFacts Facts(const QString& procExe, const QString& startedAs) {
    platform::ExecutableFacts facts;
    facts.procExe = procExe;
    facts.startedAs = startedAs;
    facts.workingDirectory = QStringLiteral("/home/anna");
    facts.searchPath = QStringLiteral("bin-relative:/usr/local/bin:/usr/bin");
    static const QSet<QString> files{"/usr/bin/plimbo", "/opt/plimbo/plimbo", "/home/anna/build/plimbo",
                                     "/usr/local/bin/plimbo-link", "/usr/bin/other"};
    facts.isExecutable = [](const QString& path) { return files.contains(path); };
    facts.canonical = [](const QString& path) -> QString {
        if (path == "/usr/local/bin/plimbo-link") return "/opt/plimbo/plimbo";
        return files.contains(path) ? path : QString();
    };
    return facts;
}

TEST(ExecutablePath, NamesAPathThatStartsTheProgramAtTheNextLogin) {
    struct Case {
        const char* what;
        const char* procExe;
        const char* startedAs;
        const char* expected;
    } cases[] = {
        {"the package's program", "/usr/bin/plimbo", "plimbo", "/usr/bin/plimbo"},
        {"the package's program, replaced by an upgrade", "/usr/bin/plimbo (deleted)", "/usr/bin/plimbo",
         "/usr/bin/plimbo"},
        {"a build started by a relative path", "/home/anna/build/plimbo", "./build/plimbo",
         "/home/anna/build/plimbo"},
        {"a build rebuilt while it runs", "/home/anna/build/plimbo (deleted)", "build/plimbo",
         "/home/anna/build/plimbo"},
        {"started through a link: the link stays", "/opt/plimbo/plimbo", "/usr/local/bin/plimbo-link",
         "/usr/local/bin/plimbo-link"},
        {"a link found on $PATH", "/opt/plimbo/plimbo", "plimbo-link", "/usr/local/bin/plimbo-link"},
        {"argv[0] names another program", "/opt/plimbo/plimbo", "/usr/bin/other", "/opt/plimbo/plimbo"},
        {"argv[0] names nothing", "/opt/plimbo/plimbo", "frog", "/opt/plimbo/plimbo"},
        {"replaced and started by a name that is gone", "/tmp/x/plimbo (deleted)", "/tmp/x/plimbo",
         "/tmp/x/plimbo"},
        {"nothing known", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ChooseExecutablePath(Facts(c.procExe, c.startedAs)),
                  QString::fromUtf8(c.expected))
            << c.what;
    }
}

TEST(ExecutablePath, TheRunningTestProgramIsFound) {
    const QString path = platform::ExecutablePath();
    EXPECT_FALSE(path.endsWith(" (deleted)"));
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

}  // namespace
