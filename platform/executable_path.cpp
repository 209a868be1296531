#include "platform/executable_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace platform {
namespace {

const QString kDeletedSuffix = QStringLiteral(" (deleted)");

QString ProcExe() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return QString::fromLocal8Bit(buffer, static_cast<int>(n));
}

// argv[0] as an absolute path: as it is when absolute, against the start directory when it holds a '/',
// else the first executable of that name on $PATH.
QString AbsoluteStartPath(const ExecutableFacts& facts) {
    const QString& name = facts.startedAs;
    if (name.isEmpty()) return {};
    if (name.startsWith(QLatin1Char('/'))) return QDir::cleanPath(name);
    if (name.contains(QLatin1Char('/'))) {
        if (facts.workingDirectory.isEmpty()) return {};
        return QDir::cleanPath(facts.workingDirectory + QLatin1Char('/') + name);
    }
    for (const QString& folder : facts.searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!folder.startsWith(QLatin1Char('/'))) continue;  // a relative $PATH entry means nothing later
        const QString candidate = QDir::cleanPath(folder + QLatin1Char('/') + name);
        if (facts.isExecutable(candidate)) return candidate;
    }
    return {};
}

}  // namespace

QString ChooseExecutablePath(const ExecutableFacts& facts) {
    const bool replaced = facts.procExe.endsWith(kDeletedSuffix);
    const QString running = replaced ? facts.procExe.chopped(kDeletedSuffix.size()) : facts.procExe;
    // Whether `path` starts the program that runs (or, once that file was replaced, the file now there).
    const auto startsThis = [&](const QString& path) {
        return !path.isEmpty() && facts.isExecutable(path) && facts.canonical(path) == running;
    };
    if (!facts.packagePath.isEmpty() && startsThis(facts.packagePath)) return facts.packagePath;
    const QString started = AbsoluteStartPath(facts);
    if (startsThis(started)) return started;
    return running;
}

QString ExecutablePath() {
    ExecutableFacts facts;
    facts.procExe = ProcExe();
    const QStringList arguments =
        QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!arguments.isEmpty()) facts.startedAs = arguments.first();
    facts.workingDirectory = QDir::currentPath();
    facts.searchPath = qEnvironmentVariable("PATH");
    facts.isExecutable = [](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    facts.canonical = [](const QString& path) { return QFileInfo(path).canonicalFilePath(); };
    return ChooseExecutablePath(facts);
}

}  // namespace platform
