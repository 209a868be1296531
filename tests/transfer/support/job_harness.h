// Plays the main window's part for the worker's tests: owns the window's end of the send channel, starts a
// job the way the window does, records every message, and does the completion handling of UM_TRANSFERDONE
// (cancel and release the worker). Message boxes are scripted and recorded. The test's main thread is the
// user-interface thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/transfer/support/test_servers.h"
#include "transfer/transfer_thread.h"

namespace plimbo_test {

struct RecordedMessage {
    unsigned message = 0;
    uint32_t wParam = 0;
    std::string text;
    bool carriesTheJob = false;
};

class JobHarness {
public:
    JobHarness()
        : window_(std::make_unique<CTransferNotifyWindow>(
              [this](const CTransferMessage& message) { return OnMessage(message); })) {}
    ~JobHarness() {
        if (worker_) worker_->StopForGood();
        WaitForWorkerEnd();
    }

    /// Short limits, and a retry wait that is recorded instead of waited.
    CTransferTimings FastTimings() {
        CTransferTimings timings;
        timings.connectTimeout = std::chrono::milliseconds(200);
        timings.connectBackoff = std::chrono::milliseconds(5);
        timings.stallTimeout = std::chrono::milliseconds(300);
        timings.requestTimeout = std::chrono::milliseconds(10000);
        timings.wait = [this](std::chrono::milliseconds duration) {
            std::lock_guard lock(mutex_);
            waits_.push_back(duration);
        };
        return timings;
    }

    /// Starts a job as the window's StartTransferJob does.
    std::shared_ptr<CTransferJob> Start(std::string address, CTransferSettings settings,
                                        platform::HttpClient& client, CTransferTimings timings,
                                        std::function<bool(std::string_view)> accept = {}) {
        job_ = CreateTransferJob(std::move(address), 1, std::move(settings), window_->Target());
        job_->m_fnAcceptText = std::move(accept);
        worker_ = CTransferThread::Create(job_, client, std::move(timings));
        started_ = worker_;
        EXPECT_TRUE(worker_->CreateThread());
        return job_;
    }

    /// Runs the event loop until the completion handling has run.
    bool WaitForDone() {
        return PumpEventsUntil([this] { return done_; });
    }
    /// Runs the event loop until the worker's thread has ended.
    bool WaitForWorkerEnd() {
        return !started_ || PumpEventsUntil([this] { return started_->HasEnded(); });
    }

    bool Done() const { return done_; }
    const std::shared_ptr<CTransferJob>& Job() const { return job_; }
    const std::shared_ptr<CTransferThread>& Worker() const { return worker_; }
    const std::shared_ptr<CTransferThread>& Started() const { return started_; }
    CTransferNotifyWindow& Window() { return *window_; }
    platform::ScriptedMessageBoxes& Boxes() { return boxes_; }
    const std::vector<RecordedMessage>& Messages() const { return messages_; }
    std::vector<unsigned> MessageIds() const {
        std::vector<unsigned> ids;
        for (const auto& m : messages_) ids.push_back(m.message);
        return ids;
    }
    size_t CountOf(unsigned message) const {
        return size_t(std::count_if(messages_.begin(), messages_.end(),
                                    [&](const RecordedMessage& m) { return m.message == message; }));
    }
    std::vector<std::chrono::milliseconds> Waits() const {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    /// Every text that reached the window or the user: status and address texts, message boxes.
    std::vector<std::string> ShownTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages_)
            if (!m.text.empty()) texts.push_back(m.text);
        for (const QString& box : boxes_.Texts()) texts.push_back(box.toStdString());
        return texts;
    }

    /// The deepest nesting of the message handler (1: never re-entered).
    int MaxNesting() const { return maxDepth_; }

    /// Runs on the user-interface thread for every message, before the completion handling.
    std::function<void(const CTransferMessage&)> onMessage;

private:
    intptr_t OnMessage(const CTransferMessage& message) {
        ++depth_;
        maxDepth_ = std::max(maxDepth_, depth_);
        const intptr_t result = Handle(message);
        --depth_;
        return result;
    }
    intptr_t Handle(const CTransferMessage& message) {
        messages_.push_back({message.message, message.wParam, message.text, message.job == job_ && job_});
        if (onMessage) onMessage(message);
        if (message.message == UM_TRANSFERDONE) {
            if (worker_ && message.job && message.job->m_dwThreadID == worker_->ThreadId()) {
                worker_->CancelTransfer();
                worker_.reset();
                done_ = true;
            }
        }
        return 0;
    }

    platform::ScriptedMessageBoxes boxes_;
    std::unique_ptr<CTransferNotifyWindow> window_;
    std::shared_ptr<CTransferJob> job_;
    std::shared_ptr<CTransferThread> worker_;   // the window's worker pointer
    std::shared_ptr<CTransferThread> started_;  // kept to see the thread end
    std::vector<RecordedMessage> messages_;
    bool done_ = false;
    int depth_ = 0;
    int maxDepth_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::chrono::milliseconds> waits_;  // guarded by mutex_
};

}  // namespace plimbo_test
