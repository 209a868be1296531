// The real disk with one step made to fail: the step named, the errno it fails with, and optionally only
// from its n-th call on (a write that fails after the first piece, say). Header only.
#pragma once

#include <cerrno>
#include <string>

#include "platform/disk_interface.h"

namespace plimbo_test {

class FaultyDisk final : public platform::PosixDisk {
public:
    enum class Step { None, OpenForReading, OpenForWriting, Lock, Stat, Read, Write, Sync, Close, Rename };

    /// Makes `step` fail with `error` from its `fromCall`-th call on (1: at once).
    void Fail(Step step, int error, int fromCall = 1) {
        step_ = step;
        error_ = error;
        fromCall_ = fromCall;
        calls_ = 0;
    }
    /// How often the failing step was reached.
    int Calls() const { return calls_; }

protected:
    int OpenForReading(const std::string& path) override {
        return Fails(Step::OpenForReading) ? -1 : PosixDisk::OpenForReading(path);
    }
    int OpenForWriting(const std::string& path) override {
        return Fails(Step::OpenForWriting) ? -1 : PosixDisk::OpenForWriting(path);
    }
    int LockShared(int fd) override { return Fails(Step::Lock) ? -1 : PosixDisk::LockShared(fd); }
    int StatSize(int fd, long long* size) override {
        return Fails(Step::Stat) ? -1 : PosixDisk::StatSize(fd, size);
    }
    long ReadSome(int fd, char* buffer, std::size_t length) override {
        return Fails(Step::Read) ? -1 : PosixDisk::ReadSome(fd, buffer, length);
    }
    long WriteSome(int fd, const char* buffer, std::size_t length) override {
        return Fails(Step::Write) ? -1 : PosixDisk::WriteSome(fd, buffer, length);
    }
    int Sync(int fd) override { return Fails(Step::Sync) ? -1 : PosixDisk::Sync(fd); }
    int Close(int fd) override {
        // The descriptor is closed all the same, as close(2) does even when it reports an error.
        const int result = PosixDisk::Close(fd);
        return Fails(Step::Close) ? -1 : result;
    }
    int Rename(const std::string& from, const std::string& to) override {
        return Fails(Step::Rename) ? -1 : PosixDisk::Rename(from, to);
    }

private:
    bool Fails(Step step) {
        if (step != step_) return false;
        if (++calls_ < fromCall_) return false;
        errno = error_;
        return true;
    }

    Step step_ = Step::None;
    int error_ = 0;
    int fromCall_ = 1;
    int calls_ = 0;
};

}  // namespace plimbo_test
