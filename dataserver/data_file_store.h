// Where the served data files come from: the files built from the bundled sample, kept in memory, or a
// folder whose files are read afresh for every request (so that whatever fills them, a live weather source
// or an administrator, needs no restart). Both are read-only after construction and may be read from any
// thread at once.
#pragma once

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

class MemoryDataFiles final : public DataFileSource {
public:
    explicit MemoryDataFiles(DataFiles files) : files_(std::move(files)) {}
    std::optional<std::string> Read(std::string_view fileName) const override;

private:
    const DataFiles files_;
};

class DirectoryDataFiles final : public DataFileSource {
public:
    explicit DirectoryDataFiles(std::string directory) : directory_(std::move(directory)) {}
    std::optional<std::string> Read(std::string_view fileName) const override;

private:
    const std::string directory_;
};

/// Writes the files into `directory` (created, with its parents, when missing). Each file is written to a
/// temporary name and renamed over the old one, so a reader never sees half a file. With `replaceExisting`
/// off, files already there are kept. Returns false with `error` on the first failure; `written` counts the
/// files written.
bool WriteDataFiles(const std::string& directory, const DataFiles& files, bool replaceExisting, int& written,
                    std::string& error);

}  // namespace dataserver
