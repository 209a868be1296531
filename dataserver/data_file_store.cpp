#include "dataserver/data_file_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace dataserver {

std::optional<std::string> MemoryDataFiles::Read(std::string_view fileName) const {
    // Holding a shared pointer keeps this map alive even if Replace swaps in another one
    // meanwhile, so the lock covers just the pointer copy and not the search or the copying of the
    // contents.
    std::shared_ptr<const DataFiles> files;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        files = files_;
    }
    const auto file = files->find(fileName);
    if (file == files->end()) return {};
    return file->second;
}

bool MemoryDataFiles::Replace(const DataFiles& files, std::string&) {
    // The copy is made before taking the lock, so readers wait only for the swap of a pointer.
    auto replacement = std::make_shared<const DataFiles>(files);
    const std::lock_guard<std::mutex> lock(mutex_);
    files_ = std::move(replacement);
    return true;
}

std::optional<std::string> DirectoryDataFiles::Read(std::string_view fileName) const {
    // Only the known file names ever reach here (the server looks them up first), so the name cannot
    // lead out of the folder.
    std::ifstream in(directory_ + "/" + std::string(fileName), std::ios::binary);
    if (!in) return {};
    std::ostringstream contents;
    contents << in.rdbuf();
    // Only the input stream is tested: for an empty file the insertion sets the fail bit of
    // contents, yet the right answer is an empty string, not "no file".
    if (in.bad()) return {};
    return std::move(contents).str();
}

bool DirectoryDataFiles::Replace(const DataFiles& files, std::string& error) {
    int written = 0;
    if (!WriteDataFiles(directory_, files, true, written, error)) return false;
    const std::string stamp = directory_ + "/" + std::string(kRefreshStampName);
    std::ofstream out(stamp, std::ios::trunc);
    out << "The data files of this folder were last replaced by a live weather source at this file's "
           "modification time.\n";
    // Closed before the test, because buffered text may reach the disk, and fail, only now. A
    // failure still returns true, but with error filled in.
    out.close();
    if (!out) {
        // The files are in place; only a restart asks the source again sooner than it needs to.
        error = "cannot write " + stamp + ": " + std::strerror(errno);
    }
    return true;
}

std::optional<std::chrono::system_clock::time_point> DirectoryDataFiles::LastReplaced() const {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(directory_ + "/" + std::string(kRefreshStampName), ec);
    if (ec) return {};
    // The file clock may have another epoch and tick than the system clock, so the time is
    // converted and then cast to the system clock's duration.
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(time));
}

namespace {

// A name of its own for every temporary file: the process id, so that two servers on one folder never write
// into or rename each other's files (within one process, writers take turns: WriteDataFiles holds a lock).
std::string TemporaryName(std::string_view name) {
    return "." + std::string(name) + "." + std::to_string(getpid()) + ".new";
}

std::mutex writeMutex;

// Renames `from` to `to`; with `replace` off an existing `to` is kept (false with EEXIST in errno).
bool RenameFile(const std::string& from, const std::string& to, bool replace) {
    if (replace) return std::rename(from.c_str(), to.c_str()) == 0;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a link fails on an existing name just the same.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

}  // namespace

bool WriteDataFiles(const std::string& directory, const DataFiles& files, bool replaceExisting, int& written,
                    std::string& error) {
    namespace fs = std::filesystem;
    const std::lock_guard<std::mutex> lock(writeMutex);
    written = 0;
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec || !fs::is_directory(directory, ec)) {
        error = "cannot create the folder " + directory + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    struct Pending {
        std::string temporary;
        std::string target;
    };
    std::vector<Pending> pending;
    auto removeTemporaries = [&pending](std::size_t from) {
        for (std::size_t i = from; i < pending.size(); ++i) std::remove(pending[i].temporary.c_str());
    };
    for (const auto& [name, contents] : files) {
        const std::string target = directory + "/" + name;
        if (!replaceExisting && fs::exists(target, ec)) continue;
        const std::string temporary = directory + "/" + TemporaryName(name);
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        if (!out) {
            error = "cannot write " + temporary + ": " + std::strerror(errno);
            removeTemporaries(0);
            return false;
        }
        pending.push_back({temporary, target});  // ours now: removed again on failure
        const bool complete = std::fwrite(contents.data(), 1, contents.size(), out) == contents.size();
        const int writeErrno = errno;
        if (std::fclose(out) != 0 || !complete) {
            error = "cannot write " + temporary + ": " + std::strerror(complete ? errno : writeErrno);
            removeTemporaries(0);
            return false;
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (!RenameFile(pending[i].temporary, pending[i].target, replaceExisting)) {
            if (!replaceExisting && errno == EEXIST) {
                // Another writer put it there meanwhile (a second server starting on the same folder): kept.
                std::remove(pending[i].temporary.c_str());
                continue;
            }
            error = "cannot rename " + pending[i].temporary + " to " + pending[i].target + ": " +
                    std::strerror(errno);
            removeTemporaries(i);
            return false;
        }
        ++written;
    }
    return true;
}

}  // namespace dataserver
