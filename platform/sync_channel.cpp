#include "platform/sync_channel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace platform {

struct SyncChannel::Envelope {
    std::function<intptr_t()> call;
    bool done = false;               // guarded by the channel's mutex_
    std::optional<intptr_t> result;  // guarded by the channel's mutex_
};

class SyncChannel::Event final : public QEvent {
public:
    explicit Event(std::shared_ptr<Envelope> envelope) : QEvent(Type()), envelope_(std::move(envelope)) {}
    static QEvent::Type Type() {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }
    const std::shared_ptr<Envelope>& envelope() const { return envelope_; }

private:
    std::shared_ptr<Envelope> envelope_;
};

// Lives on the receiving thread; Qt delivers the posted calls to it from whatever event loop runs there.
class SyncChannel::Target final : public QObject {
public:
    explicit Target(SyncChannel* channel) : channel_(channel) {}
    bool event(QEvent* event) override {
        if (event->type() != Event::Type()) return QObject::event(event);
        channel_->Deliver(static_cast<Event*>(event)->envelope());
        return true;
    }

private:
    SyncChannel* channel_;  // outlives this object (the receiver destroys this first)
};

std::optional<intptr_t> SyncChannel::Send(std::function<intptr_t()> call) {
    if (QThread::currentThread() == receivingThread_) {
        if (!IsOpen()) return std::nullopt;
        try {
            return call();
        } catch (...) {
            return std::nullopt;
        }
    }
    auto envelope = std::make_shared<Envelope>();
    envelope->call = std::move(call);
    std::unique_lock lock(mutex_);
    if (closed_ || !target_) return std::nullopt;
    // Posted under the lock, so the target cannot be destroyed between the check and the post.
    QCoreApplication::postEvent(target_, new Event(envelope));  // Qt owns posted events
    answered_.wait(lock, [&] { return envelope->done || closed_; });
    return envelope->done ? envelope->result : std::nullopt;
}

void SyncChannel::Deliver(const std::shared_ptr<Envelope>& envelope) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
    }
    std::optional<intptr_t> result;
    try {
        result = envelope->call();
    } catch (...) {
        // A call that throws counts as not delivered; nothing crosses the event handler.
    }
    std::lock_guard lock(mutex_);
    envelope->done = true;
    envelope->result = result;
    answered_.notify_all();
}

void SyncChannel::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    target_ = nullptr;
    answered_.notify_all();
}

bool SyncChannel::IsOpen() const {
    std::lock_guard lock(mutex_);
    return !closed_;
}

SyncChannelReceiver::SyncChannelReceiver() : channel_(new SyncChannel) {
    target_ = std::make_unique<SyncChannel::Target>(channel_.get());
    channel_->target_ = target_.get();
    channel_->receivingThread_ = QThread::currentThread();
}

SyncChannelReceiver::~SyncChannelReceiver() {
    channel_->Close();
    target_.reset();  // drops the calls still queued for it
}

}  // namespace platform
