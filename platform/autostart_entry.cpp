#include "platform/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/user_folders.h"

namespace platform {
namespace {

// One argument of an Exec value, quoted: inside double quotes '"', '`', '$' and '\' take a backslash.
QString QuoteExecArgument(const QString& arg) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// The Exec value that starts `path` without arguments. Each argument is quoted, '%' is doubled (field
// codes), and the whole value is escaped as a Desktop Entry string ('\' becomes "\\", line breaks and
// tabs their escapes), so a literal backslash in the path ends up as four.
//
// GLib checks that the program exists before it undoes "%%", so a path holding '%' would never start
// on a GLib desktop; such a path is handed to /bin/sh as its $0 instead (never as script text).
QString ExecValue(const QString& path) {
    QStringList args{path};
    if (path.contains(QLatin1Char('%'))) {
        args =
            QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("exec \"$0\""), path};
    }
    QStringList quoted;
    for (const QString& arg : args) quoted << QuoteExecArgument(arg);
    QString exec = quoted.join(QLatin1Char(' '));
    exec.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString value;
    for (const QChar c : exec) {
        switch (c.unicode()) {
            case '\\':
                value += QStringLiteral("\\\\");
                break;
            case '\n':
                value += QStringLiteral("\\n");
                break;
            case '\t':
                value += QStringLiteral("\\t");
                break;
            case '\r':
                value += QStringLiteral("\\r");
                break;
            default:
                value += c;
        }
    }
    return value;
}

}  // namespace

QString AutostartEntryPath(const QString& name) {
    return ConfigHome() + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

bool WriteAutostartEntry(const QString& name, const QString& executablePath) {
    if (executablePath.isEmpty()) return false;
    const QString path = AutostartEntryPath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Plimbo\n"
                              "Comment=The weather frog on the desktop\n"
                              "Exec=%1\n"
                              "Icon=plimbo\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(ExecValue(executablePath));
    file.write(entry.toUtf8());
    return file.commit();
}

bool DeleteAutostartEntry(const QString& name) {
    return QFile::remove(AutostartEntryPath(name));
}

bool AutostartEntryExists(const QString& name) {
    return QFileInfo::exists(AutostartEntryPath(name));
}

}  // namespace platform
