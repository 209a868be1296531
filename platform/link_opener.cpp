#include "platform/link_opener.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include <string>
#include <vector>

#include "platform/user_folders.h"

// POSIX leaves this declaration to the program. Spawn passes it on, so a child gets the same
// environment as this process.
extern char** environ;

namespace platform {
namespace {

// xdg-mime prints one desktop file id; anything longer is not one.
constexpr qint64 kMaxQueryOutput = 4096;
// A desktop entry is a small text file; a huge one is not read at all.
constexpr qint64 kMaxDesktopEntrySize = 1 << 20;
// Bounds the search for "vendor-app.desktop" ids kept in sub-folders (applications/vendor/app.desktop).
constexpr int kMaxScannedEntries = 20000;

// Owns one descriptor, with -1 for none. Copying is deleted because two owners would close the
// same number twice, and by the second close it may belong to another file. Reset may be called
// early; the destructor then finds -1 and does nothing.
class ScopedFd {
public:
    explicit ScopedFd(int fd = -1) : fd_(fd) {}
    ~ScopedFd() { Reset(); }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Pairs init with destroy, and destroys only what init set up. Check ok() before using get(); the
// pointer is valid as long as this object lives.
class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions() {
        if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// The same pairing for the spawn attributes: ok() must be true before get() is used.
class SpawnAttributes {
public:
    SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
    ~SpawnAttributes() {
        if (ok_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool ok() const { return ok_; }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    bool ok_ = false;
};

int ResultOfErrno(int error) {
    switch (error) {
        case 0:
            return kLinkOpened;
        case ENOENT:
            return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return 3;
        case EACCES:
        case EPERM:
            return 5;
        case ENOMEM:
        case EAGAIN:
        case E2BIG:
            return 8;
        case ENOEXEC:
        case ELIBBAD:
            return 11;
        case ETXTBSY:
            return 26;
        case ELIBACC:
            return 32;
        default:
            return kLinkUnknownFailure;
    }
}

// xdg-open's documented exit codes: 0 success, 1 syntax error, 2 file missing, 3 tool missing, 4 failed.
int ResultOfXdgOpenStatus(int status) {
    if (!WIFEXITED(status)) return kLinkUnknownFailure;
    switch (WEXITSTATUS(status)) {
        case 0:
            return kLinkOpened;
        case 2:
            return 2;
        case 3:
            return 31;
        case 4:
            return 27;
        default:
            return kLinkUnknownFailure;
    }
}

// Reaps the child and returns its raw wait status, to be taken apart with WIFEXITED and
// WEXITSTATUS. A signal arriving during the wait restarts it; any other failure gives -1, which
// callers must test for before decoding.
int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Starts argv (looked up on PATH) with stdin on /dev/null, the output on `stdoutFd` when given, no other
// descriptor of ours, and the signals a desktop program expects. Returns 0 or the errno of the failure.
int Spawn(const QStringList& argv, int stdoutFd, pid_t* pid) {
    if (argv.isEmpty() || argv.front().isEmpty()) return ENOENT;
    std::vector<std::string> storage;
    storage.reserve(static_cast<size_t>(argv.size()));
    qsizetype length = 0;
    for (const QString& arg : argv) {
        storage.push_back(arg.toStdString());
        // Counts encoded bytes plus one terminator per argument, not QString characters:
        // "xdg-open" with a 100-byte URL comes to 9 + 101 = 110. A total of exactly
        // kMaxCommandLength still passes.
        length += static_cast<qsizetype>(storage.back().size()) + 1;
    }
    if (length > kMaxCommandLength) return E2BIG;
    std::vector<char*> args;
    // The pointers are taken in a second loop, once storage has stopped growing, since moving a
    // short string would move its characters too. storage must outlive the spawn call.
    for (std::string& s : storage) args.push_back(s.data());
    args.push_back(nullptr);

    SpawnFileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) return ENOMEM;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // File actions run in the order they are added, so the copy onto stdout has to come before
    // everything above stderr is closed, the pipe's own descriptor included. The copy does not
    // inherit close-on-exec.
    if (stdoutFd >= 0) ::posix_spawn_file_actions_adddup2(actions.get(), stdoutFd, STDOUT_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    // A blocked signal mask and ignored signals both survive exec. The child therefore starts with
    // an empty mask and default actions; Capture relies on the SIGPIPE default to end a child that
    // prints too much.
    sigset_t mask;
    sigemptyset(&mask);
    ::posix_spawnattr_setsigmask(attributes.get(), &mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD}) sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigdefault(attributes.get(), &defaults);
    ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    return ::posix_spawnp(pid, args[0], actions.get(), attributes.get(), args.data(), environ);
}

// Runs argv to its end and returns what it printed (at most `limit` bytes); nullopt when it cannot be
// started or does not exit with 0.
std::optional<QByteArray> Capture(const QStringList& argv, qint64 limit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    ScopedFd readEnd(ends[0]);
    ScopedFd writeEnd(ends[1]);
    pid_t pid = 0;
    if (Spawn(argv, writeEnd.Get(), &pid) != 0) return std::nullopt;
    writeEnd.Reset();
    QByteArray output;
    char buffer[1024];
    while (output.size() <= limit) {
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<qsizetype>(n));
    }
    readEnd.Reset();  // a child still writing gets SIGPIPE and ends
    const int status = WaitFor(pid);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.size() > limit)
        return std::nullopt;
    return output;
}

// Lists the data folders in order of precedence, the user's own first. Relative entries are
// dropped and trailing slashes removed: "/usr/share/:data" adds just "/usr/share".
QStringList DataDirs() {
    QStringList dirs{DataHome()};
    QString value = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS"));
    if (value.isEmpty()) value = QStringLiteral("/usr/local/share/:/usr/share/");
    for (const QString& dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) dirs << QDir::cleanPath(dir);
    }
    return dirs;
}

bool IsDesktopFileId(const QString& id) {
    return id.size() > 8 && id.size() < 256 && id.endsWith(QLatin1String(".desktop")) &&
           !id.startsWith(QLatin1Char('.')) && !id.contains(QLatin1Char('/')) &&
           !id.contains(QLatin1Char('\0'));
}

// The desktop entry with this id: applications/<id>, or a file whose path below applications/ gives the id
// when '/' becomes '-'. The first data folder that has it wins.
std::optional<QString> FindDesktopEntry(const QString& id) {
    for (const QString& dir : DataDirs()) {
        const QString base = dir + QStringLiteral("/applications/");
        if (QFileInfo(base + id).isFile()) return base + id;
        // A file in a sub-folder yields an id with at least one '-', so an id without one needs no
        // scan.
        if (!id.contains(QLatin1Char('-'))) continue;
        QDirIterator it(base, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        for (int seen = 0; it.hasNext() && seen < kMaxScannedEntries; ++seen) {
            const QString path = it.next();
            // base ends in '/', so what remains is the path below applications/:
            // "vendor/app.desktop" becomes "vendor-app.desktop" and is compared with the id.
            QString relative = path.mid(base.size());
            relative.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (relative == id) return path;
        }
    }
    return std::nullopt;
}

QString UnescapeDesktopString(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[i + 1];
        switch (next.unicode()) {
            case 's':
                out += QLatin1Char(' ');
                ++i;
                break;
            case 'n':
                out += QLatin1Char('\n');
                ++i;
                break;
            case 't':
                out += QLatin1Char('\t');
                ++i;
                break;
            case 'r':
                out += QLatin1Char('\r');
                ++i;
                break;
            case '\\':
                out += QLatin1Char('\\');
                ++i;
                break;
            default:
                out += c;  // not a string escape: the quoting rules of Exec may still need it
        }
    }
    return out;
}

}  // namespace

int StartProgram(const QStringList& argv) {
    pid_t pid = 0;
    const int error = Spawn(argv, -1, &pid);
    if (error != 0) return ResultOfErrno(error);
    // The exit status is ignored: once the program has started, the result is success, however it
    // ends. The wait is there to leave no zombie.
    WaitFor(pid);
    return kLinkOpened;
}

int RunXdgOpen(const QString& url) {
    pid_t pid = 0;
    const int error = Spawn({QStringLiteral("xdg-open"), url}, -1, &pid);
    if (error != 0) return ResultOfErrno(error);
    const int status = WaitFor(pid);
    return status < 0 ? kLinkUnknownFailure : ResultOfXdgOpenStatus(status);
}

std::optional<DesktopEntryExec> ReadDesktopEntryExec(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDesktopEntrySize) return std::nullopt;
    const QString text = QString::fromUtf8(file.read(kMaxDesktopEntrySize));
    DesktopEntryExec entry;
    bool inMainGroup = false;
    bool haveExec = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Other groups, such as "[Desktop Action new-window]", can have an Exec and a Name of
        // their own, which must not replace the main ones.
        if (!inMainGroup) continue;
        // Splits at the first '=', so "Exec=app --url=%u" keeps "app --url=%u" whole. Lines
        // without '=' or without a key are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        // Keys are compared whole, so a translated "Name[de]" is not taken for Name. If a key is
        // repeated, the last value stands.
        const QString key = line.left(equals).trimmed();
        const QString value = UnescapeDesktopString(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Exec")) {
            entry.exec = value;
            haveExec = true;
        } else if (key == QLatin1String("Name")) {
            entry.name = value;
        } else if (key == QLatin1String("Icon")) {
            entry.icon = value;
        }
    }
    if (!haveExec) return std::nullopt;
    return entry;
}

std::optional<QStringList> SplitDesktopExec(const QString& exec) {
    QStringList args;
    QString current;
    // Tells an argument that is empty from no argument at all: "" in quotes sets it and yields an
    // empty argument, while a run of blanks yields nothing.
    bool started = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Inside quotes a backslash escapes just the four listed characters and is otherwise kept;
        // outside, it makes any next character literal. Thus sh -c "a \"b\" c" gives three
        // arguments, the last being a "b" c.
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (started) args << current;
            current.clear();
            started = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            started = true;
        } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            current += exec[++i];
            started = true;
        } else {
            current += c;
            started = true;
        }
    }
    if (quoted) return std::nullopt;
    if (started) args << current;
    if (args.isEmpty() || args.front().isEmpty()) return std::nullopt;
    return args;
}

QStringList ExpandDesktopFieldCodes(const QStringList& args, const QString& url,
                                    const DesktopEntryExec& entry, const QString& entryPath) {
    QStringList out;
    bool urlUsed = false;
    for (const QString& arg : args) {
        if (!arg.contains(QLatin1Char('%'))) {
            out << arg;
            continue;
        }
        if (arg == QLatin1String("%i")) {
            if (!entry.icon.isEmpty()) out << QStringLiteral("--icon") << entry.icon;
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != QLatin1Char('%')) {
                expanded += arg[i];
                continue;
            }
            if (++i == arg.size()) break;
            switch (arg[i].unicode()) {
                case '%':
                    expanded += QLatin1Char('%');
                    break;
                case 'u':
                case 'U':
                case 'f':
                case 'F':
                case '1':
                    if (!urlUsed) expanded += url;
                    urlUsed = true;
                    break;
                case 'c':
                    expanded += entry.name;
                    break;
                case 'k':
                    expanded += entryPath;
                    break;
                default:
                    break;  // deprecated and unknown codes are removed
            }
        }
        if (!expanded.isEmpty()) out << expanded;
    }
    if (!urlUsed && !url.isEmpty()) out << url;
    return out;
}

std::optional<QStringList> HtmlHandlerCommand(const QString& url) {
    const auto output = Capture({QStringLiteral("xdg-mime"), QStringLiteral("query"),
                                 QStringLiteral("default"), QStringLiteral("text/html")},
                                kMaxQueryOutput);
    if (!output) return std::nullopt;
    const QString id = QString::fromUtf8(*output).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!IsDesktopFileId(id)) return std::nullopt;
    const auto path = FindDesktopEntry(id);
    if (!path) return std::nullopt;
    const auto entry = ReadDesktopEntryExec(*path);
    if (!entry) return std::nullopt;
    const auto args = SplitDesktopExec(entry->exec);
    if (!args) return std::nullopt;
    return ExpandDesktopFieldCodes(*args, url, *entry, *path);
}

int OpenUrlInBrowser(const QString& url) {
    const int result = RunXdgOpen(url);
    if (result > 32) return result;
    const auto command = HtmlHandlerCommand(url);
    if (!command) return result;
    // From here the handler's result replaces that of xdg-open: after a 31, a handler that starts
    // gives 42, and one whose program is not found gives 2.
    return StartProgram(*command);
}

}  // namespace platform
