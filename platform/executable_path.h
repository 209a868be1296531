// The path that starts this program again at the next login, for the autostart entry. The kernel's
// /proc/self/exe names the file that runs now, which a package upgrade replaces ("... (deleted)"); the
// path the program was started as, and the package's /usr/bin/plimbo, stay. Any thread.
#pragma once

#include <QString>
#include <functional>

namespace platform {

/// The facts ChooseExecutablePath decides from (tests give their own).
struct ExecutableFacts {
    QString procExe;           ///< readlink("/proc/self/exe"), perhaps ending in " (deleted)"
    QString startedAs;         ///< argv[0] as the program received it
    QString workingDirectory;  ///< the directory the program started in
    QString searchPath;        ///< $PATH
    QString packagePath = QStringLiteral("/usr/bin/plimbo");
    /// Whether a path names an executable file now.
    std::function<bool(const QString&)> isExecutable;
    /// The path with every symbolic link resolved, or empty when it does not exist.
    std::function<QString(const QString&)> canonical;
};

/// The stable path: the package's path when that is the program that runs (or the file that replaced it);
/// otherwise argv[0] made absolute (through $PATH for a bare name) when it leads to that file, links kept;
/// otherwise the running file's path without the " (deleted)" suffix. Empty when nothing is known.
QString ChooseExecutablePath(const ExecutableFacts& facts);

/// ChooseExecutablePath with the facts of this process.
QString ExecutablePath();

}  // namespace platform
