// HTTP clients for the worker's tests: a fake that plays back scripted replies (chunk sizes, errors, blocking
// sends) and records every session, connection and request the worker made, and a recorder that passes
// everything to a real client and notes the sessions' configurations. The worker thread drives them; the
// test reads the records once the job has ended (all access is under a lock).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.h"

namespace plimbo_test {

struct FakeReply {
    int openRequestError = 0;
    int sendError = 0;
    int status = 200;
    std::string contentType = "text/plain";
    std::vector<std::string> chunks;  // what each Read hands out, in turn
    int readError = 0;                // returned after the chunks
    bool blockUntilAbort = false;     // Send waits for the abort signal, then fails with kOperationCancelled
    std::shared_future<void> blockIgnoringAbort;        // Send waits for this, whatever the abort signal says
    std::vector<std::pair<int, std::string>> progress;  // reported at the start of Send
};

struct FakeAccount {
    std::string userName, password;
    bool operator==(const FakeAccount&) const = default;
};

// The accounts stay empty until they are set, so a test can tell "never set" from "set to empty
// strings". Objects are listed in the order requested, including those whose OpenRequest failed.
struct FakeConnectionRecord {
    std::string server;
    uint16_t port = 0;
    bool secure = false;
    std::optional<FakeAccount> serverAccount, proxyAccount;
    std::vector<std::string> objects;
};

// Setting an option again overwrites its value; connections are kept in the order they were
// opened.
struct FakeSessionRecord {
    platform::HttpSessionConfig config;
    std::map<platform::HttpOption, uint32_t> options;
    std::vector<FakeConnectionRecord> connections;
};

class FakeHttpClient final : public platform::HttpClient {
public:
    // Replies are played back first in, first out, across all sessions and connections.
    void Queue(FakeReply reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    // Stays in force for each later OpenSession until called again with 0. Refused sessions leave
    // no record.
    void RefuseSessions(int error) {
        std::lock_guard lock(mutex_);
        refuseError_ = error;
    }
    // Returns a copy made under the lock, so the caller can read it while the client goes on
    // recording.
    std::vector<FakeSessionRecord> Sessions() const {
        std::lock_guard lock(mutex_);
        return sessions_;
    }
    /// Sessions, connections and requests that are open.
    int OpenHandles() const { return openHandles_.load(); }

    platform::HttpOpened<platform::HttpSession> OpenSession(
        const platform::HttpSessionConfig& config) override {
        std::lock_guard lock(mutex_);
        if (refuseError_) return {nullptr, refuseError_};
        sessions_.push_back({config, {}, {}});
        return {std::make_unique<Session>(this, sessions_.size() - 1, config.abort), 0};
    }

private:
    class Request final : public platform::HttpRequest {
    public:
        Request(FakeHttpClient* client, std::shared_ptr<platform::HttpAbortSignal> abort,
                platform::HttpStatusCallback* callback)
            : client_(client), abort_(std::move(abort)), callback_(callback) {
            ++client_->openHandles_;
        }
        ~Request() override { --client_->openHandles_; }
        int Send() override {
            // The reply is taken on sending, not on opening, so replies match the order of the
            // Send calls.
            reply_ = client_->NextReply();
            // Progress goes out before either wait below, so a Send that blocks has already
            // reported it.
            for (const auto& [code, info] : reply_.progress)
                if (*callback_) (*callback_)(0, code, info);
            // A default-constructed future is not valid and must not be waited on. Once released,
            // Send carries on with the rest of the reply.
            if (reply_.blockIgnoringAbort.valid()) reply_.blockIgnoringAbort.wait();
            if (reply_.blockUntilAbort) {
                // Keeps waiting, round after round, until the signal reports the abort. The return
                // below leaves sent_ false, so the status stays 0.
                while (!(abort_ && abort_->WaitFor(1000))) {
                }
                return platform::http_error::kOperationCancelled;
            }
            sent_ = reply_.sendError == 0;
            return reply_.sendError;
        }
        int StatusCode() const override { return sent_ ? reply_.status : 0; }
        std::string ContentType() const override { return sent_ ? reply_.contentType : std::string(); }
        int Read(char* buffer, size_t size, size_t& count) override {
            count = 0;
            // Past the last chunk every call gives count 0 and readError; with readError 0 that is
            // the normal end of the body.
            if (next_ == reply_.chunks.size()) return reply_.readError;
            // Each call hands out one chunk and never joins two, so a test decides where the body
            // is split. An empty chunk gives 0 with count 0, just like the end of the body.
            const std::string& chunk = reply_.chunks[next_++];
            count = std::min(size, chunk.size());
            std::memcpy(buffer, chunk.data(), count);
            return 0;
        }

    private:
        FakeHttpClient* client_;
        std::shared_ptr<platform::HttpAbortSignal> abort_;
        // Points at the Session's own member, so a callback enabled after the connection was
        // opened is still used. The session must therefore outlive its connections and requests.
        platform::HttpStatusCallback* callback_;
        FakeReply reply_;
        bool sent_ = false;
        size_t next_ = 0;
    };

    class Connection final : public platform::HttpConnection {
    public:
        Connection(FakeHttpClient* client, size_t session, size_t index,
                   std::shared_ptr<platform::HttpAbortSignal> abort, platform::HttpStatusCallback* callback)
            : client_(client),
              session_(session),
              index_(index),
              abort_(std::move(abort)),
              callback_(callback) {
            ++client_->openHandles_;
        }
        ~Connection() override { --client_->openHandles_; }
        void SetServerAccount(std::string_view user, std::string_view password) override {
            client_->Edit(session_, index_, [&](FakeConnectionRecord& r) {
                r.serverAccount = FakeAccount{std::string(user), std::string(password)};
            });
        }
        void SetProxyAccount(std::string_view user, std::string_view password) override {
            client_->Edit(session_, index_, [&](FakeConnectionRecord& r) {
                r.proxyAccount = FakeAccount{std::string(user), std::string(password)};
            });
        }
        platform::HttpOpened<platform::HttpRequest> OpenRequest(std::string_view object) override {
            client_->Edit(session_, index_, [&](FakeConnectionRecord& r) { r.objects.emplace_back(object); });
            if (const int error = client_->PeekOpenRequestError()) return {nullptr, error};
            return {std::make_unique<Request>(client_, abort_, callback_), 0};
        }

    private:
        FakeHttpClient* client_;
        size_t session_, index_;
        std::shared_ptr<platform::HttpAbortSignal> abort_;
        platform::HttpStatusCallback* callback_;
    };

    class Session final : public platform::HttpSession {
    public:
        Session(FakeHttpClient* client, size_t index, std::shared_ptr<platform::HttpAbortSignal> abort)
            : client_(client), index_(index), abort_(std::move(abort)) {
            ++client_->openHandles_;
        }
        ~Session() override { --client_->openHandles_; }
        void SetOption(platform::HttpOption option, uint32_t value) override {
            std::lock_guard lock(client_->mutex_);
            client_->sessions_[index_].options[option] = value;
        }
        void EnableStatusCallback(platform::HttpStatusCallback callback) override {
            callback_ = std::move(callback);
        }
        platform::HttpOpened<platform::HttpConnection> GetHttpConnection(std::string_view server,
                                                                         uint16_t port,
                                                                         bool secure) override {
            std::lock_guard lock(client_->mutex_);
            auto& connections = client_->sessions_[index_].connections;
            connections.push_back({std::string(server), port, secure, {}, {}, {}});
            return {std::make_unique<Connection>(client_, index_, connections.size() - 1, abort_, &callback_),
                    0};
        }

    private:
        FakeHttpClient* client_;
        size_t index_;
        std::shared_ptr<platform::HttpAbortSignal> abort_;
        platform::HttpStatusCallback callback_;
    };

    // Runs `edit` on one connection's record with the lock held. The lock is not recursive, so
    // `edit` must not call anything that takes mutex_.
    template <typename F>
    void Edit(size_t session, size_t connection, F&& edit) {
        std::lock_guard lock(mutex_);
        edit(sessions_[session].connections[connection]);
    }
    // Leaves the front reply in place for Send if it has no open error; otherwise removes it and
    // returns the error.
    int PeekOpenRequestError() {
        std::lock_guard lock(mutex_);
        if (replies_.empty() || replies_.front().openRequestError == 0) return 0;
        const int error = replies_.front().openRequestError;
        replies_.pop_front();
        return error;
    }
    FakeReply NextReply() {
        std::lock_guard lock(mutex_);
        // With nothing queued the request fails as if the server could not be reached, so an
        // unscripted request ends at once instead of hanging.
        if (replies_.empty()) {
            FakeReply refused;
            refused.sendError = platform::http_error::kCannotConnect;
            return refused;
        }
        FakeReply reply = std::move(replies_.front());
        replies_.pop_front();
        return reply;
    }

    mutable std::mutex mutex_;
    std::deque<FakeReply> replies_;            // guarded by mutex_
    std::vector<FakeSessionRecord> sessions_;  // guarded by mutex_
    int refuseError_ = 0;                      // guarded by mutex_
    // Atomic because constructors change it both with and without mutex_ held.
    std::atomic<int> openHandles_{0};
};

/// Passes everything to `inner` and records the configuration of each session opened.
class RecordingHttpClient final : public platform::HttpClient {
public:
    explicit RecordingHttpClient(platform::HttpClient& inner) : inner_(inner) {}
    platform::HttpOpened<platform::HttpSession> OpenSession(
        const platform::HttpSessionConfig& config) override {
        {
            std::lock_guard lock(mutex_);
            configs_.push_back(config);
        }
        return inner_.OpenSession(config);
    }
    std::vector<platform::HttpSessionConfig> Configs() const {
        std::lock_guard lock(mutex_);
        return configs_;
    }

private:
    platform::HttpClient& inner_;
    mutable std::mutex mutex_;
    std::vector<platform::HttpSessionConfig> configs_;  // guarded by mutex_
};

}  // namespace plimbo_test
