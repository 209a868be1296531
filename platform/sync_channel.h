// The synchronous send channel: a worker thread hands a call to the receiving (user-interface) thread, which
// runs it from its event loop (nested modal loops included, such as an open message box) while the sender
// waits for the result. A SyncChannelReceiver, owned on the receiving thread, makes the channel; senders hold
// the channel through a shared pointer. Once the channel is closed (the receiver is gone), every send returns
// at once as not delivered, so a worker can never hang the shutdown. Send and Close are thread-safe.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace platform {

class SyncChannelReceiver;

class SyncChannel {
public:
    /// Runs `call` on the receiving thread and waits until it has returned: its result, or nothing when the
    /// call was not delivered (the channel was closed before it ran, or while the sender waited). Sent from
    /// the receiving thread itself, the call runs at once. The call may still be running when a sender that
    /// gave up returns: it must own (capture by value) everything it uses.
    std::optional<intptr_t> Send(std::function<intptr_t()> call);

    /// Closes the channel: waiting senders return, calls not yet run never run, later sends return at once.
    void Close();
    bool IsOpen() const;

private:
    friend class SyncChannelReceiver;
    struct Envelope;
    class Event;
    class Target;

    SyncChannel() = default;
    void Deliver(const std::shared_ptr<Envelope>& envelope);

    mutable std::mutex mutex_;
    std::condition_variable answered_;    // a call finished, or the channel closed
    bool closed_ = false;                 // guarded by mutex_
    QObject* target_ = nullptr;           // guarded by mutex_; lives on the receiving thread while open
    QThread* receivingThread_ = nullptr;  // set once, before the channel is shared
};

/// The receiving end: binds the channel to the thread that constructs it. Destroy it on that thread; that
/// closes the channel.
class SyncChannelReceiver {
public:
    SyncChannelReceiver();
    ~SyncChannelReceiver();
    SyncChannelReceiver(const SyncChannelReceiver&) = delete;
    SyncChannelReceiver& operator=(const SyncChannelReceiver&) = delete;

    const std::shared_ptr<SyncChannel>& Channel() const { return channel_; }

private:
    std::shared_ptr<SyncChannel> channel_;
    std::unique_ptr<QObject> target_;
};

}  // namespace platform
