// Where the live source's files live: the state folder that keeps the last good set across restarts (or,
// for a generator, the folder a web server serves), written so that a reader only ever sees a complete old
// or a complete new file; and the store the server answers from, which holds the bundled sample until the
// first complete refresh. The folder's functions are for one thread at a time (the refresher, or main
// before it starts); the store may be read from any thread while the refresher replaces its files.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "dataserver/data_file_store.h"
#include "dataserver/data_files.h"

namespace dataserver {

/// Writes every file of `files` into `directory` (which must exist): each first to a temporary file named
/// for this process (".NAME.PID.tmp", so that two processes never write the same one), synced to disk, and
/// only when all of them are written, each renamed over its file; then the folder is synced. When a
/// temporary file cannot be written (a full disk, EIO) no file is replaced and the temporaries are removed.
/// False with `error` (which names the file and the reason) on any failure.
bool WriteFilesAtomically(const std::string& directory, const DataFiles& files, std::string& error);

class LiveStateFolder {
public:
    explicit LiveStateFolder(std::string directory) : directory_(std::move(directory)) {}

    const std::string& Directory() const { return directory_; }

    /// Creates the folder (and its parents) when missing and removes the temporary files that a process
    /// which has ended left there. False with `error` when it is no usable folder.
    bool Prepare(std::string& error) const;

    /// The last good live set: all ten data files, each complete (ending in a record's LF), and the stamp
    /// that a complete refresh writes after them. Nothing, with `why`, when the folder holds no such set
    /// (never refreshed into, a file missing or cut short).
    std::optional<DataFiles> LoadLastGood(std::string& why) const;

    /// When the last good set was written (the stamp's modification time), or nothing.
    std::optional<std::chrono::system_clock::time_point> LastSaved() const;

    /// A new live set: the files (WriteFilesAtomically), then the stamp. False with `error` when the files
    /// could not be written; true with a non-empty `error` when only the stamp could not (a restart then
    /// asks the source sooner than it needs to).
    bool Save(const DataFiles& files, std::string& error) const;

    /// The bundled sample's files, for a folder that holds no good live set: the stamp is removed first, so
    /// that a restart never takes the sample for live files.
    bool SaveSample(const DataFiles& sample, std::string& error) const;

private:
    std::string PathOf(std::string_view name) const;

    const std::string directory_;
};

/// The files a live server answers from: `initial` (the last good set of the state folder, or the bundled
/// sample) until the first complete refresh, then each new set. With a folder every new set is saved there
/// first. When it cannot be saved (a full disk) and `folderIsThePublication` is off, the new set is served
/// from memory all the same and the failure is a warning (a restart then serves the older files); when it
/// is on (a generator, whose folder is what a web server serves), the set is refused and the folder keeps
/// its old files.
class LiveDataStore final : public DataFileSource, public DataFileSink {
public:
    LiveDataStore(DataFiles initial, std::shared_ptr<const LiveStateFolder> folder,
                  bool folderIsThePublication);

    std::optional<std::string> Read(std::string_view fileName) const override;
    bool Replace(const DataFiles& files, std::string& error) override;

private:
    const std::shared_ptr<const LiveStateFolder> folder_;
    const bool folderIsThePublication_;
    MemoryDataFiles served_;  // what the server answers with
};

}  // namespace dataserver
