// The program's command line: --help, --version, and a clear error (exit code 2) for anything it does not
// know. main() reads it once, before the QApplication exists, so both answers work without a display; Qt's
// own options (-display, -geometry, -style, -platform, ...) are accepted and left in argv for the
// QApplication that takes them out. Main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

/// What the command line asks for, and what to print before acting on it.
struct CommandLineResult {
    bool run = true;   ///< false: print the texts and end with exitCode, without starting the frog
    int exitCode = 0;  ///< 0 for --help and --version, 2 for a command-line error
    QString standardOutput;
    QString standardError;
    /// --default-data-server URL: the data server to store when the user has none yet.
    QString defaultDataServer;
    /// --data-server URL: the data server of this run only, stored nowhere.
    QString runDataServer;
};

/// Stores `baseUrl` as DataServer/BaseURL in the user's settings, and the account read from `accountLine`
/// ("user:password", empty for none) as UserName and Password (protected; empty ones when there is none, so
/// an account the installation names never goes to the user's server), unless the user's own settings file
/// names a data server already. The installation's file does not count: its server is only the default.
/// Returns the message to print; `*stored` tells whether anything was written.
QString StoreDefaultDataServer(const QString& baseUrl, const std::string& accountLine, bool* stored);

/// The exit code of a command-line error, as for the command-line tools of the system.
inline constexpr int kCommandLineErrorExitCode = 2;

/// Reads `arguments` as the program received them (argv[0] first, Qt's options still in place). The
/// program name in the texts is the base name of argv[0], as for the settings file.
CommandLineResult ParseCommandLine(const QStringList& arguments);

/// For main(): parses argv and prints the result's texts; returns the exit code when the program is to end
/// at once, nothing when it is to run. A --data-server address is handed to the settings for this run.
std::optional<int> HandleCommandLine(int argc, char* argv[]);
