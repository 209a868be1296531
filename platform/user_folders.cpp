#include "platform/user_folders.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform {
namespace {

std::mutex g_mutex;
QString g_nameOverride;                       // guarded by g_mutex
QString g_maker = QStringLiteral("Norvant");  // guarded by g_mutex

QString HomeFolder() {
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QDir::homePath() : QString::fromLocal8Bit(home);
}

// An XDG variable is used only when it holds an absolute path (the base directory specification).
QString XdgFolder(const char* variable, const QString& fallbackBelowHome) {
    const QString value = QString::fromLocal8Bit(qgetenv(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return HomeFolder() + QLatin1Char('/') + fallbackBelowHome;
}

QString ExecutableBaseName() {
    char buffer[4096];
    // readlink adds no terminating zero, so the length n is passed on.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return QStringLiteral("plimbo");
    return QFileInfo(QString::fromLocal8Bit(buffer, static_cast<int>(n))).completeBaseName();
}

}  // namespace

QString ApplicationName() {
    {
        // The override is looked up on each call, while the executable's name is worked out once;
        // clearing the override therefore brings that name back.
        std::lock_guard lock(g_mutex);
        if (!g_nameOverride.isEmpty()) return g_nameOverride;
    }
    static const QString name = ExecutableBaseName();
    return name;
}

void SetApplicationNameForTesting(const QString& name) {
    std::lock_guard lock(g_mutex);
    g_nameOverride = name;
}

QString MakerName() {
    std::lock_guard lock(g_mutex);
    return g_maker;
}

void SetMakerName(const QString& maker) {
    std::lock_guard lock(g_mutex);
    g_maker = maker;
}

QString ConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}
QString CacheHome() {
    return XdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
}
QString DataHome() {
    return XdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QStringList ConfigDirs() {
    QStringList dirs;
    const QString value = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS"));
    for (const QString& dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) dirs << QDir::cleanPath(dir);
    }
    if (dirs.isEmpty()) dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

QString RuntimeDir() {
    const QString value = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    QString temp = QString::fromStdString(UserTempFolder());
    // Drops the trailing slash that UserTempFolder adds, to match the other branch.
    temp.chop(1);
    return temp;
}

// Expects an absolute path and builds it up part by part: "/a/b" splits into an empty part, "a"
// and "b", giving "/", "/a" and "/a/b". Folders already there keep their mode.
bool MakePrivateFolder(const QString& path, unsigned mode) {
    const QString clean = QDir::cleanPath(path);
    QString sofar;
    for (const QString& part : clean.split(QLatin1Char('/'))) {
        if (part.isEmpty()) {
            if (sofar.isEmpty()) sofar = QStringLiteral("/");
            continue;
        }
        if (!sofar.endsWith(QLatin1Char('/'))) sofar += QLatin1Char('/');
        sofar += part;
        const QByteArray local = sofar.toLocal8Bit();
        if (::mkdir(local.constData(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir reports for a plain file, so only this check proves that a folder
    // is there.
    struct stat st {};
    return ::stat(clean.toLocal8Bit().constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string UserTempFolder() {
    const QString folder =
        CacheHome() + QLatin1Char('/') + MakerName() + QLatin1Char('/') + ApplicationName();
    MakePrivateFolder(folder);
    return (folder + QLatin1Char('/')).toStdString();
}

}  // namespace platform
