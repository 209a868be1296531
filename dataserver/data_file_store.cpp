/*
 * Keeps a set of named data files either in memory or in a folder, and replaces the set while it
 * may be being read. In memory a new map is swapped in under a lock. In a folder WriteDataFiles
 * first writes each file under a temporary name and then renames them, and Replace touches a stamp
 * file last, whose modification time LastReplaced reports.
 */
#include "dataserver/data_file_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

bool WriteDataFiles(const std::string& directory, const DataFiles& files, bool replaceExisting, int& written,
                    std::string& error) {
    namespace fs = std::filesystem;
    written = 0;
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec || !fs::is_directory(directory, ec)) {
        error = "cannot create the folder " + directory + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    struct Pending {
        fs::path temporary;
        fs::path target;
    };
    std::vector<Pending> pending;
    auto removeTemporaries = [&pending] {
        std::error_code ignored;
        for (const Pending& p : pending) fs::remove(p.temporary, ignored);
    };
    for (const auto& [name, contents] : files) {
        const fs::path target = fs::path(directory) / name;
        if (!replaceExisting && fs::exists(target, ec)) continue;
        // In the same folder as the target, so that the rename stays within one file system and
        // puts a complete file in place.
        const fs::path temporary = fs::path(directory) / ("." + name + ".new");
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            error = "cannot write " + temporary.string() + ": " + std::strerror(errno);
            removeTemporaries();
            return false;
        }
        pending.push_back({temporary, target});  // ours now: removed again on failure
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        if (!out) {
            error = "cannot write " + temporary.string() + ": " + std::strerror(errno);
            removeTemporaries();
            return false;
        }
    }
    // Starts only when all temporaries are written, so a full disk leaves the old files untouched.
    // A rename that fails midway does not undo the earlier ones; written tells how many took
    // effect.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        fs::rename(pending[i].temporary, pending[i].target, ec);
        if (ec) {
            error = "cannot rename " + pending[i].temporary.string() + " to " + pending[i].target.string() +
                    ": " + ec.message();
            // Drops the entries already renamed, leaving the failed one and those after it to
            // clean up: if the third of five fails, i is 2 and the last three temporaries are
            // removed.
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i));
            removeTemporaries();
            return false;
        }
        ++written;
    }
    return true;
}

}  // namespace dataserver
