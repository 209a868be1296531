#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

#include "platform/user_folders.h"

namespace platform {

SingleInstanceGuard::~SingleInstanceGuard() {
    if (fd_ >= 0) ::close(fd_);
}

bool SingleInstanceGuard::Acquire(const QString& name) {
    if (fd_ >= 0) return true;
    const QString folder = RuntimeDir();
    MakePrivateFolder(folder, 0700);
    const QByteArray path = (folder + QLatin1Char('/') + name + QStringLiteral(".lock")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read errno before close, which may overwrite it; only EWOULDBLOCK means that another
        // holder has the lock.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return !busy;
    }
    fd_ = fd;
    return true;
}

}  // namespace platform
