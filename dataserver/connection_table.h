// The data server's open connections and the rules that bound them: how many in all and per client address,
// which one has waited longest for its request, which are cut off at the request deadline, and which one
// makes room when a limit is reached. Plain bookkeeping, no sockets: the server calls it under its own lock
// and shuts down the descriptors it is handed while it still holds that lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace dataserver {

class ConnectionTable {
public:
    using Handle = const void*;
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::size_t total = 0;
        std::size_t perAddress = 0;
        /// A connection that has waited this long for its (next) request may be cut to make room for a new
        /// one when a limit is reached; a good client sends its request at once and is never cut so.
        Clock::duration evictionGrace{};
    };

    enum class Admission {
        kAdmitted,
        kAdmittedInPlaceOfAWaitingOne,  // `victimFd` is to be shut down: the longest-waiting connection
        kOverTotal,
        kOverAddress,
    };

    explicit ConnectionTable(Limits limits) : limits_(limits) {}

    /// Whether a new connection from `address` may open at `now`. At a limit, the connection that has waited
    /// longest for its request (of that address, or of all) makes room when it has waited at least the
    /// grace; it is marked cut and counts no more.
    Admission Admit(const std::string& address, Clock::time_point now, int& victimFd);
    /// A connection was opened (after Admit): it waits for its first request from `now`.
    void Opened(Handle handle, int fd, std::string address, Clock::time_point now);
    /// Gone: its descriptor may be closed and reused after this.
    void Closed(Handle handle);
    /// Its request has come whole: it waits no more until RequestEnded.
    void RequestBegan(Handle handle);
    /// Its answer has gone: it waits for its next request from `now`.
    void RequestEnded(Handle handle, Clock::time_point now);
    /// Marks cut every connection that has waited `deadline` or longer, and appends their descriptors.
    void CutOverdue(Clock::time_point now, Clock::duration deadline, std::vector<int>& fds);

    /// Connections open, cut ones included (they close soon).
    std::size_t Open() const { return connections_.size(); }
    /// Connections that count against the limits.
    std::size_t Active() const { return active_; }

private:
    struct Connection {
        int fd = -1;
        std::string address;
        Clock::time_point ready;  // since when it waits for a request
        bool waiting = false;
        bool cut = false;
        std::list<Handle>::iterator inAll;      // valid while waiting
        std::list<Handle>::iterator inAddress;  // valid while waiting
    };
    struct Address {
        std::size_t active = 0;
        std::list<Handle> waiting;  // oldest first
    };

    void StartWaiting(Handle handle, Connection& connection, Clock::time_point now);
    void StopWaiting(Connection& connection);
    // Marks it cut, takes it out of the counts; returns its descriptor.
    int Cut(Connection& connection);
    void ForgetAddressIfUnused(const std::string& address);

    const Limits limits_;
    std::unordered_map<Handle, Connection> connections_;
    std::unordered_map<std::string, Address> addresses_;
    std::list<Handle> waiting_;  // every waiting connection, oldest first
    std::size_t active_ = 0;
};

}  // namespace dataserver
