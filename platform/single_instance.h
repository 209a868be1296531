// Marks a running instance of the program for the logged-on user: an flock on
// $XDG_RUNTIME_DIR/<name>.lock, which the kernel releases when the process ends. Owned by the application
// object; user-interface thread.
#pragma once

#include <QString>

namespace platform {

class SingleInstanceGuard {
public:
    SingleInstanceGuard() = default;
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    /// Takes the lock named `name` (for example "plimboPrevent"). False only when another process holds
    /// it; a lock file that cannot be opened at all counts as no other instance, like a failed creation.
    bool Acquire(const QString& name);

    /// True while this object holds the lock.
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
