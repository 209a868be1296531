#include "dataserver/live_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace dataserver {
namespace {

// Far above the largest data file (a few hundred kilobytes): a bigger file is no data file of ours.
constexpr off_t kLargestFile = 64L << 20;
constexpr std::string_view kTemporarySuffix = ".tmp";

std::string Reason(int error) {
    return std::strerror(error);
}

std::string TemporaryName(const std::string& name) {
    return "." + name + "." + std::to_string(::getpid()) + std::string(kTemporarySuffix);
}

// Writes `contents` to a new file at `path` and syncs it; on failure the file is removed again.
bool WriteSynced(const std::string& path, const std::string& contents, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot write " + path + ": " + Reason(errno);
        return false;
    }
    std::size_t done = 0;
    int failure = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure != 0) {
        error = "cannot write " + path + ": " + Reason(failure);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

bool SyncFolder(const std::string& directory, std::string& error) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the folder " + directory + ": " + Reason(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    const int failure = errno;
    ::close(fd);
    if (!ok) error = "cannot sync the folder " + directory + ": " + Reason(failure);
    return ok;
}

// The whole file, up to kLargestFile; nothing with `why` when it cannot be read.
std::optional<std::string> ReadWhole(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        why = path + ": " + Reason(errno);
        return {};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestFile) {
        why = path + ": no data file";
        ::close(fd);
        return {};
    }
    std::string contents(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::read(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = path + ": " + Reason(errno);
            ::close(fd);
            return {};
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    contents.resize(done);
    return contents;
}

}  // namespace

bool WriteFilesAtomically(const std::string& directory, const DataFiles& files, std::string& error) {
    std::vector<std::pair<std::string, std::string>> pending;  // temporary, target
    auto removeTemporaries = [&pending](std::size_t from) {
        for (std::size_t i = from; i < pending.size(); ++i) ::unlink(pending[i].first.c_str());
    };
    for (const auto& [name, contents] : files) {
        const std::string temporary = directory + "/" + TemporaryName(name);
        if (!WriteSynced(temporary, contents, error)) {
            removeTemporaries(0);
            return false;
        }
        pending.emplace_back(temporary, directory + "/" + name);
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (::rename(pending[i].first.c_str(), pending[i].second.c_str()) != 0) {
            error = "cannot rename " + pending[i].first + " to " + pending[i].second + ": " + Reason(errno);
            removeTemporaries(i);
            return false;
        }
    }
    return SyncFolder(directory, error);
}

std::string LiveStateFolder::PathOf(std::string_view name) const {
    return directory_ + "/" + std::string(name);
}

bool LiveStateFolder::Prepare(std::string& error) const {
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec || !std::filesystem::is_directory(directory_, ec)) {
        error = "cannot create the folder " + directory_ + (ec ? ": " + ec.message() : ": it is no folder");
        return false;
    }
    // ".NAME.PID.tmp" of a process that is no more (it stopped between writing and renaming).
    DIR* folder = ::opendir(directory_.c_str());
    if (!folder) {
        error = "cannot read the folder " + directory_ + ": " + Reason(errno);
        return false;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) continue;
        const std::string_view stem = name.substr(0, name.size() - kTemporarySuffix.size());
        const std::size_t dot = stem.rfind('.');
        if (dot == std::string_view::npos) continue;
        const std::string_view file = stem.substr(1, dot - 1);
        const std::string_view pidText = stem.substr(dot + 1);
        if (!FindDataFileLanguage(file) && file != kRefreshStampName.substr(1)) continue;
        if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string_view::npos) continue;
        const long pid = std::atol(std::string(pidText).c_str());
        if (pid <= 0 || pid == ::getpid()) continue;
        const bool running = ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
        if (running) continue;
        stale.emplace_back(name);
    }
    ::closedir(folder);
    for (const std::string& name : stale) ::unlink(PathOf(name).c_str());
    return true;
}

std::optional<DataFiles> LiveStateFolder::LoadLastGood(std::string& why) const {
    struct stat info {};
    if (::stat(PathOf(kRefreshStampName).c_str(), &info) != 0) {
        why = "no live refresh has written to " + directory_ + " yet";
        return {};
    }
    DataFiles files;
    for (const DataFileLanguage& language : DataFileLanguages()) {
        std::optional<std::string> contents = ReadWhole(PathOf(language.fileName), why);
        if (!contents) return {};
        if (contents->empty() || contents->back() != '\n') {
            why = PathOf(language.fileName) + " is cut short";
            return {};
        }
        files.emplace(std::string(language.fileName), std::move(*contents));
    }
    return files;
}

std::optional<std::chrono::system_clock::time_point> LiveStateFolder::LastSaved() const {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(PathOf(kRefreshStampName), ec);
    if (ec) return {};
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(time));
}

bool LiveStateFolder::Save(const DataFiles& files, std::string& error) const {
    if (!WriteFilesAtomically(directory_, files, error)) return false;
    DataFiles stamp;
    stamp.emplace(std::string(kRefreshStampName),
                  "The data files of this folder were last replaced by a complete refresh from the live "
                  "weather source at this file's modification time.\n");
    if (!WriteFilesAtomically(directory_, stamp, error)) {
        error = "the files are written, but not the stamp (" + error + ")";
    }
    return true;
}

bool LiveStateFolder::SaveSample(const DataFiles& sample, std::string& error) const {
    if (::unlink(PathOf(kRefreshStampName).c_str()) != 0 && errno != ENOENT) {
        error = "cannot remove " + PathOf(kRefreshStampName) + ": " + Reason(errno);
        return false;
    }
    return WriteFilesAtomically(directory_, sample, error);
}

LiveDataStore::LiveDataStore(DataFiles initial, std::shared_ptr<const LiveStateFolder> folder,
                             bool folderIsThePublication)
    : folder_(std::move(folder)),
      folderIsThePublication_(folderIsThePublication),
      served_(std::move(initial)) {}

std::optional<std::string> LiveDataStore::Read(std::string_view fileName) const {
    return served_.Read(fileName);
}

bool LiveDataStore::Replace(const DataFiles& files, std::string& error) {
    if (folder_) {
        std::string saveError;
        const bool saved = folder_->Save(files, saveError);
        if (!saved && folderIsThePublication_) {
            error = saveError + "; " + folder_->Directory() + " keeps its old files";
            return false;
        }
        if (!saved) {
            error = "serving them from memory, but the state folder could not keep them (" + saveError +
                    "); a restart serves the older files there";
        } else {
            error = saveError;  // empty, or the stamp's warning
        }
    }
    std::string memoryError;  // memory takes any set
    return served_.Replace(files, memoryError);
}

}  // namespace dataserver
