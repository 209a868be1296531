#include "dataserver/connection_table.h"

namespace dataserver {

ConnectionTable::Admission ConnectionTable::Admit(const std::string& address, Clock::time_point now,
                                                  int& victimFd) {
    victimFd = -1;
    // The one that has waited longest of `list`, if it has waited the grace.
    const auto waitedLongest = [&](const std::list<Handle>& list) -> Connection* {
        if (list.empty()) return nullptr;
        Connection& oldest = connections_.at(list.front());
        return now - oldest.ready >= limits_.evictionGrace ? &oldest : nullptr;
    };
    const auto found = addresses_.find(address);
    if (found != addresses_.end() && found->second.active >= limits_.perAddress) {
        // Only one of the same address makes room here (and one in all with it).
        Connection* victim = waitedLongest(found->second.waiting);
        if (!victim) return Admission::kOverAddress;
        victimFd = Cut(*victim);
        return Admission::kAdmittedInPlaceOfAWaitingOne;
    }
    if (active_ >= limits_.total) {
        Connection* victim = waitedLongest(waiting_);
        if (!victim) return Admission::kOverTotal;
        victimFd = Cut(*victim);
        return Admission::kAdmittedInPlaceOfAWaitingOne;
    }
    return Admission::kAdmitted;
}

void ConnectionTable::Opened(Handle handle, int fd, std::string address, Clock::time_point now) {
    auto [entry, inserted] = connections_.try_emplace(handle);
    if (!inserted) return;
    Connection& connection = entry->second;
    connection.fd = fd;
    connection.address = std::move(address);
    ++active_;
    ++addresses_[connection.address].active;
    StartWaiting(handle, connection, now);
}

void ConnectionTable::Closed(Handle handle) {
    const auto found = connections_.find(handle);
    if (found == connections_.end()) return;
    Connection& connection = found->second;
    if (!connection.cut) {
        StopWaiting(connection);
        --active_;
        --addresses_[connection.address].active;
    }
    const std::string address = std::move(connection.address);
    connections_.erase(found);
    ForgetAddressIfUnused(address);
}

void ConnectionTable::RequestBegan(Handle handle) {
    const auto found = connections_.find(handle);
    if (found != connections_.end()) StopWaiting(found->second);
}

void ConnectionTable::RequestEnded(Handle handle, Clock::time_point now) {
    const auto found = connections_.find(handle);
    if (found == connections_.end() || found->second.cut) return;
    StopWaiting(found->second);
    StartWaiting(handle, found->second, now);
}

void ConnectionTable::CutOverdue(Clock::time_point now, Clock::duration deadline, std::vector<int>& fds) {
    while (!waiting_.empty()) {
        Connection& oldest = connections_.at(waiting_.front());
        if (now - oldest.ready < deadline) return;
        fds.push_back(Cut(oldest));
    }
}

void ConnectionTable::StartWaiting(Handle handle, Connection& connection, Clock::time_point now) {
    connection.ready = now;
    connection.waiting = true;
    connection.inAll = waiting_.insert(waiting_.end(), handle);
    std::list<Handle>& ofAddress = addresses_[connection.address].waiting;
    connection.inAddress = ofAddress.insert(ofAddress.end(), handle);
}

void ConnectionTable::StopWaiting(Connection& connection) {
    if (!connection.waiting) return;
    waiting_.erase(connection.inAll);
    addresses_[connection.address].waiting.erase(connection.inAddress);
    connection.waiting = false;
}

int ConnectionTable::Cut(Connection& connection) {
    StopWaiting(connection);
    connection.cut = true;
    --active_;
    --addresses_[connection.address].active;
    ForgetAddressIfUnused(connection.address);
    return connection.fd;
}

void ConnectionTable::ForgetAddressIfUnused(const std::string& address) {
    const auto found = addresses_.find(address);
    if (found != addresses_.end() && found->second.active == 0 && found->second.waiting.empty()) {
        addresses_.erase(found);
    }
}

}  // namespace dataserver
