// The file-system work of the program's own files behind one small interface: read a file whole under a
// shared lock, ask for its modification time, and replace it atomically (a new file beside it, written,
// synced, renamed over the old one, and the folder synced). Every function answers 0 or the errno of the
// step that failed. PosixDisk is the real implementation; its steps are virtual, so a test can fail any one
// of them (tests/support/faulty_disk.h) and see what the callers make of it.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

namespace platform {

class DiskInterface {
public:
    virtual ~DiskInterface() = default;

    /// Produces the bytes [offset, offset + length) of what is written into `buffer`.
    using PieceWriter = std::function<void(char* buffer, std::size_t offset, std::size_t length)>;

    /// Reads `path` whole into `contents` while holding a shared lock on it (EWOULDBLOCK when another program
    /// holds it exclusively). A file larger than `maxSize` is not read (EFBIG); a folder gives EISDIR.
    virtual int ReadFile(const std::string& path, std::size_t maxSize, std::string* contents) = 0;

    /// The time `path` was last written, in seconds since the epoch.
    virtual int ModificationTime(const std::string& path, std::time_t* writtenAt) = 0;

    /// Replaces `path` with `size` bytes that `fill` produces a piece at a time (at most kPieceSize each),
    /// through `path` + ".part": a failure at any step leaves the old file as it was and no new file behind.
    virtual int WriteFileAtomically(const std::string& path, std::size_t size, const PieceWriter& fill) = 0;

    /// How much is produced and written at a time.
    static constexpr std::size_t kPieceSize = std::size_t{64} << 10;
};

/// The disk of the program: PosixDisk.
DiskInterface& RealDisk();

class PosixDisk : public DiskInterface {
public:
    int ReadFile(const std::string& path, std::size_t maxSize, std::string* contents) override;
    int ModificationTime(const std::string& path, std::time_t* writtenAt) override;
    int WriteFileAtomically(const std::string& path, std::size_t size, const PieceWriter& fill) override;

protected:
    // The steps. Each answers like the system call it wraps: a file descriptor, a count or 0, and -1 with
    // errno set on failure.
    virtual int OpenForReading(const std::string& path);
    virtual int OpenForWriting(const std::string& path);
    virtual int OpenFolder(const std::string& path);
    virtual int LockShared(int fd);
    virtual int StatSize(int fd, long long* size);
    virtual long ReadSome(int fd, char* buffer, std::size_t length);
    virtual long WriteSome(int fd, const char* buffer, std::size_t length);
    virtual int Sync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const std::string& from, const std::string& to);
    virtual int Remove(const std::string& path);
    virtual int StatTime(const std::string& path, std::time_t* writtenAt);
};

}  // namespace platform
