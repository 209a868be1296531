// Opens an address in the user's web browser: `xdg-open URL`, and when that fails the desktop's registered
// text/html handler (its desktop entry's Exec, with the address as one argument). Programs are started with
// argument lists through posix_spawn, never through a shell. Also reads desktop entries' Exec lines, which
// the autostart entry's tests use too. Blocking; any thread (the link thread calls it).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

/// The results of an attempt, in the numbers of the link messages' table (links/hyper_link_thread.cpp): above
/// 32 the address was handed to a browser, 32 or less is the failure. What we observe maps onto them so:
///
/// | observed                                                           | number |
/// |--------------------------------------------------------------------|--------|
/// | xdg-open exited 0, or the registered handler was started           | 42     |
/// | program not found (ENOENT), xdg-open exit 2 (no such file)         | 2      |
/// | bad path (ENOTDIR, ENAMETOOLONG, ELOOP)                            | 3      |
/// | permission denied (EACCES, EPERM)                                  | 5      |
/// | no memory or processes (ENOMEM, EAGAIN), command over the limit    | 8      |
/// |   (E2BIG, kMaxCommandLength)                                       |        |
/// | not an executable (ENOEXEC, ELIBBAD)                               | 11     |
/// | executable busy (ETXTBSY)                                          | 26     |
/// | xdg-open exit 4 (the browser it chose failed)                      | 27     |
/// | xdg-open exit 3 (no browser or tool found)                         | 31     |
/// | shared library missing (ELIBACC)                                   | 32     |
/// | any other exit status, a signal, any other errno                   | 1      |
inline constexpr int kLinkOpened = 42;
inline constexpr int kLinkUnknownFailure = 1;

/// The longest command (all arguments with one separator each) that is run; longer ones are refused (8).
inline constexpr int kMaxCommandLength = 8192;

/// Opens `url`: xdg-open first; when it fails, the registered text/html handler. When the handler cannot be
/// found or read, the result of xdg-open stands. Returns one of the numbers above.
int OpenUrlInBrowser(const QString& url);

/// Runs `xdg-open url` (found on PATH) and waits for it; the numbers above.
int RunXdgOpen(const QString& url);

/// The command of the desktop's registered text/html handler for `url`: `xdg-mime query default text/html`,
/// that desktop entry found in $XDG_DATA_HOME and $XDG_DATA_DIRS, its Exec split and expanded. nullopt when
/// any step fails.
std::optional<QStringList> HtmlHandlerCommand(const QString& url);

/// Starts `argv` (argv[0] looked up on PATH) without waiting for it to finish, and reaps it on this thread
/// once it has ended (so it blocks until then). The numbers above (42 when it started).
int StartProgram(const QStringList& argv);

/// The Exec value of the [Desktop Entry] group of the desktop entry at `path`, with the string escapes of
/// the Desktop Entry specification (\s \n \t \r \\) undone; also its Name and Icon for the field codes.
struct DesktopEntryExec {
    QString exec;
    QString name;
    QString icon;
};
std::optional<DesktopEntryExec> ReadDesktopEntryExec(const QString& path);

/// Splits an (unescaped) Exec value into arguments by the Desktop Entry specification's quoting rules:
/// blanks separate, "..." quotes with \" \` \$ \\ escaped inside. nullopt for an unterminated quote or an
/// empty command.
std::optional<QStringList> SplitDesktopExec(const QString& exec);

/// Expands the field codes of split Exec arguments: the first %u %U %f %F (or "%1", the old placeholder)
/// becomes `url` as one argument, wherever it stands; later ones and the deprecated %d %D %n %N %v %m vanish;
/// %i gives "--icon" and the icon, %c the name, %k `entryPath`, %% a '%'. An argument left empty by the
/// expansion is dropped. When there was no URL code and `url` is not empty, the URL is appended.
QStringList ExpandDesktopFieldCodes(const QStringList& args, const QString& url,
                                    const DesktopEntryExec& entry, const QString& entryPath);

}  // namespace platform
