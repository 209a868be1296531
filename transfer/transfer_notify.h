// How the download worker reaches the main window: the four messages it sends, and the two ends of the
// synchronous send channel that carries them. The main window owns a CTransferNotifyWindow on the
// user-interface thread and installs its message handler there; each job carries a CTransferNotifyTarget
// (copyable, any thread) through which the worker sends and waits until the window has dispatched the
// message. Once the window's end is closed or destroyed, every send returns at once as not delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sync_channel.h"

struct CTransferJob;

inline constexpr unsigned kWmUser = 0x400;
/// The job has ended (lParam: the job record); the window's completion handling; result 0.
inline constexpr unsigned UM_TRANSFERDONE = kWmUser + 1;
/// The body has been read (wParam: the job's thread id; lParam: the job record). Left unhandled.
inline constexpr unsigned UM_TRANSFERBODY = kWmUser + 3;
/// The address being fetched (text). Left unhandled.
inline constexpr unsigned UM_TRANSFERADDRESS = kWmUser + 4;
/// A status text of the HTTP session (text). Left unhandled.
inline constexpr unsigned UM_TRANSFERSTATUS = kWmUser + 12;

/// One message as the window's handler receives it. `job` is set for UM_TRANSFERDONE and UM_TRANSFERBODY,
/// `text` for UM_TRANSFERADDRESS and UM_TRANSFERSTATUS (valid during the call; copy what you keep).
struct CTransferMessage {
    unsigned message = 0;
    uint32_t wParam = 0;
    std::shared_ptr<CTransferJob> job;
    std::string text;
};

/// The window's handler: runs on the user-interface thread; its result goes back to the sender.
using CTransferMessageHandler = std::function<intptr_t(const CTransferMessage&)>;

/// The worker's side: where a job's messages go. An empty target delivers nothing.
class CTransferNotifyTarget {
public:
    CTransferNotifyTarget() = default;

    /// Sends `message` to the window's handler and waits for its result; nothing when not delivered.
    std::optional<intptr_t> Send(CTransferMessage message) const;
    /// Runs `call` on the user-interface thread (as the window's own code) and waits for its result. The
    /// call must own what it uses (capture by value): it may outlive a sender that gave up.
    std::optional<intptr_t> Run(std::function<intptr_t()> call) const;
    /// Closes the channel (any thread): from now on nothing reaches the window.
    void Close() const;

    bool IsSet() const { return channel_ != nullptr; }
    bool IsOpen() const { return channel_ && channel_->IsOpen(); }
    bool operator==(const CTransferNotifyTarget& other) const { return channel_ == other.channel_; }

private:
    friend class CTransferNotifyWindow;
    CTransferNotifyTarget(std::shared_ptr<platform::SyncChannel> channel,
                          std::shared_ptr<const CTransferMessageHandler> handler)
        : channel_(std::move(channel)), handler_(std::move(handler)) {}

    std::shared_ptr<platform::SyncChannel> channel_;
    std::shared_ptr<const CTransferMessageHandler> handler_;
};

/// The window's side. Construct and destroy it on the user-interface thread; destroying closes it.
class CTransferNotifyWindow {
public:
    /// `handler` receives every message the window's jobs send (an empty one answers 0 to all).
    explicit CTransferNotifyWindow(CTransferMessageHandler handler = {});
    ~CTransferNotifyWindow();
    CTransferNotifyWindow(const CTransferNotifyWindow&) = delete;
    CTransferNotifyWindow& operator=(const CTransferNotifyWindow&) = delete;

    /// What a job records as its notify window.
    CTransferNotifyTarget Target() const { return target_; }
    void Close() { target_.Close(); }

private:
    platform::SyncChannelReceiver receiver_;
    CTransferNotifyTarget target_;
};
