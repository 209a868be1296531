// Where the served data files come from and where a live weather source puts new ones: the files kept in
// memory (the bundled sample, or what the source fetched last), or a folder whose files are read afresh for
// every request (so that whatever fills them, a live weather source or an administrator, needs no restart).
// Reads may come from any thread at once, also while one thread replaces the files.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "dataserver/data_files.h"

namespace dataserver {

class DataFileSource {
public:
    virtual ~DataFileSource() = default;
    /// The contents of the named data file, or nothing when it is not there or cannot be read.
    virtual std::optional<std::string> Read(std::string_view fileName) const = 0;
};

/// Where a live source hands a complete new set of files.
class DataFileSink {
public:
    virtual ~DataFileSink() = default;
    /// Replaces all files with `files`; false (with `error`) when it could not, and then every old file is
    /// left as it was. True with a non-empty `error` is a warning: the files were replaced.
    virtual bool Replace(const DataFiles& files, std::string& error) = 0;
};

class MemoryDataFiles final : public DataFileSource, public DataFileSink {
public:
    explicit MemoryDataFiles(DataFiles files) : files_(std::make_shared<const DataFiles>(std::move(files))) {}
    std::optional<std::string> Read(std::string_view fileName) const override;
    bool Replace(const DataFiles& files, std::string& error) override;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const DataFiles> files_;  // guarded by mutex_; a reader keeps its set while it copies
};

/// The name of the file in a data folder whose modification time says when a live source last replaced the
/// files there (a restart waits for the rest of the period instead of asking the source again at once).
inline constexpr std::string_view kRefreshStampName = ".plimbo-refreshed";

class DirectoryDataFiles final : public DataFileSource, public DataFileSink {
public:
    explicit DirectoryDataFiles(std::string directory) : directory_(std::move(directory)) {}
    std::optional<std::string> Read(std::string_view fileName) const override;
    /// WriteDataFiles, then the refresh stamp.
    bool Replace(const DataFiles& files, std::string& error) override;
    /// When the files were last replaced by Replace (the stamp's time), or nothing.
    std::optional<std::chrono::system_clock::time_point> LastReplaced() const;

private:
    const std::string directory_;
};

/// Writes the files into `directory` (created, with its parents, when missing): all of them to temporary
/// names of this process's own first, then each renamed over its old one, so a reader never sees half a file,
/// a failed write (a full disk) leaves every old file in place, and two processes writing into one folder
/// never disturb each other. With `replaceExisting` off, files already there are kept, also one that another
/// process puts there while this one writes.
/// Returns false with `error` on the first failure; `written` counts the files written.
bool WriteDataFiles(const std::string& directory, const DataFiles& files, bool replaceExisting, int& written,
                    std::string& error);

}  // namespace dataserver
