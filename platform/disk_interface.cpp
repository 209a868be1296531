#include "platform/disk_interface.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The errno of the failed call, never 0 (which would read as success).
int LastError() {
    return errno != 0 ? errno : EIO;
}

// Closes through the disk's own step on every path out of a scope.
class Descriptor {
public:
    Descriptor(int fd, const std::function<int(int)>& close) : fd_(fd), close_(close) {}
    ~Descriptor() {
        if (fd_ >= 0) close_(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    /// Closes now; the errno of a failed close (a delayed write error) or 0.
    int CloseNow() {
        const int fd = fd_;
        fd_ = -1;
        errno = 0;
        return close_(fd) == 0 ? 0 : LastError();
    }

private:
    int fd_;
    std::function<int(int)> close_;
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

DiskInterface& RealDisk() {
    static PosixDisk disk;
    return disk;
}

int PosixDisk::ReadFile(const std::string& path, std::size_t maxSize, std::string* contents) {
    contents->clear();
    errno = 0;
    Descriptor file(OpenForReading(path), [this](int fd) { return Close(fd); });
    if (!file.valid()) return LastError();
    errno = 0;
    if (LockShared(file.get()) != 0) return LastError();
    long long size = 0;
    errno = 0;
    if (StatSize(file.get(), &size) != 0) return LastError();
    if (size < 0 || static_cast<unsigned long long>(size) > maxSize) return EFBIG;
    std::string text(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        errno = 0;
        const long n = ReadSome(file.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastError();
        if (n == 0) break;  // shorter than it was a moment ago: what was read is the text
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    *contents = std::move(text);
    return 0;
}

int PosixDisk::ModificationTime(const std::string& path, std::time_t* writtenAt) {
    errno = 0;
    return StatTime(path, writtenAt) == 0 ? 0 : LastError();
}

int PosixDisk::WriteFileAtomically(const std::string& path, std::size_t size, const PieceWriter& fill) {
    const std::string partName = path + ".part";
    int error = 0;
    {
        errno = 0;
        Descriptor file(OpenForWriting(partName), [this](int fd) { return Close(fd); });
        if (!file.valid()) return LastError();
        std::vector<char> piece(std::min(size, kPieceSize));
        for (std::size_t offset = 0; offset < size && error == 0; offset += piece.size()) {
            const std::size_t length = std::min(piece.size(), size - offset);
            fill(piece.data(), offset, length);
            std::size_t done = 0;
            while (done < length && error == 0) {
                errno = 0;
                const long n = WriteSome(file.get(), piece.data() + done, length - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    error = LastError();
                } else {
                    done += static_cast<std::size_t>(n);
                }
            }
        }
        // The data must be on the disk before the name points at it, or a crash could leave an empty file
        // where the last good one was.
        errno = 0;
        if (error == 0 && Sync(file.get()) != 0) error = LastError();
        const int closeError = file.CloseNow();
        if (error == 0) error = closeError;
    }
    errno = 0;
    if (error == 0 && Rename(partName, path) != 0) error = LastError();
    if (error != 0) {
        Remove(partName);
        return error;
    }
    // Make the rename itself durable; the data is safe either way, so a failure here is not reported.
    Descriptor folder(OpenFolder(FolderOf(path)), [this](int fd) { return Close(fd); });
    if (folder.valid()) Sync(folder.get());
    return 0;
}

int PosixDisk::OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int PosixDisk::OpenForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
}

int PosixDisk::OpenFolder(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int PosixDisk::LockShared(int fd) {
    return ::flock(fd, LOCK_SH | LOCK_NB);
}

int PosixDisk::StatSize(int fd, long long* size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    *size = st.st_size;
    return 0;
}

long PosixDisk::ReadSome(int fd, char* buffer, std::size_t length) {
    return ::read(fd, buffer, length);
}

long PosixDisk::WriteSome(int fd, const char* buffer, std::size_t length) {
    return ::write(fd, buffer, length);
}

int PosixDisk::Sync(int fd) {
    return ::fsync(fd);
}

int PosixDisk::Close(int fd) {
    return ::close(fd);
}

int PosixDisk::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

int PosixDisk::Remove(const std::string& path) {
    return ::unlink(path.c_str());
}

int PosixDisk::StatTime(const std::string& path, std::time_t* writtenAt) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    *writtenAt = st.st_mtim.tv_sec;
    return 0;
}

}  // namespace platform
