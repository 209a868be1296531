#include "platform/http_client.h"

#include <sys/socket.h>

#include <chrono>

#include "platform/curl_http_client.h"

namespace platform {

void HttpAbortSignal::Abort() {
    std::lock_guard lock(mutex_);
    aborted_.store(true);
    // Shutting the sockets down wakes a curl call blocked on them at once; curl still closes them itself.
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    woken_.notify_all();
}

bool HttpAbortSignal::Watch(int fd) {
    std::lock_guard lock(mutex_);
    if (aborted_.load()) return false;
    sockets_.insert(fd);
    return true;
}

void HttpAbortSignal::Unwatch(int fd) {
    std::lock_guard lock(mutex_);
    sockets_.erase(fd);
}

bool HttpAbortSignal::WaitFor(uint32_t ms) const {
    std::unique_lock lock(mutex_);
    return woken_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return aborted_.load(); });
}

HttpClient& DefaultHttpClient() {
    // Never destroyed: a worker that was left running at shutdown may still be inside it.
    static CurlHttpClient* client = new CurlHttpClient;
    return *client;
}

}  // namespace platform
