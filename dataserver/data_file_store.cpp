#include "dataserver/data_file_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dataserver {

std::optional<std::string> MemoryDataFiles::Read(std::string_view fileName) const {
    const auto file = files_.find(fileName);
    if (file == files_.end()) return {};
    return file->second;
}

std::optional<std::string> DirectoryDataFiles::Read(std::string_view fileName) const {
    // Only the known file names ever reach here (the server looks them up first), so the name cannot
    // lead out of the folder.
    std::ifstream in(directory_ + "/" + std::string(fileName), std::ios::binary);
    if (!in) return {};
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) return {};
    return std::move(contents).str();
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
    for (const auto& [name, contents] : files) {
        const fs::path target = fs::path(directory) / name;
        if (!replaceExisting && fs::exists(target, ec)) continue;
        const fs::path temporary = fs::path(directory) / ("." + name + ".new");
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
            out.close();
            if (!out) {
                error = "cannot write " + temporary.string() + ": " + std::strerror(errno);
                fs::remove(temporary, ec);
                return false;
            }
        }
        fs::rename(temporary, target, ec);
        if (ec) {
            error = "cannot rename " + temporary.string() + " to " + target.string() + ": " + ec.message();
            fs::remove(temporary, ec);
            return false;
        }
        ++written;
    }
    return true;
}

}  // namespace dataserver
