// Test support for the links: records the addresses the link threads were asked to open instead of starting
// a browser, answering each with a chosen result number. Test thread only.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <mutex>
#include <ostream>

#include "links/hyper_link_thread.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace plimbo_test {

class RecordingOpener {
public:
    explicit RecordingOpener(int result = 42) : result_(result) {
        CHyperLinkThread::SetOpenerForTesting([this](const QString& url) {
            std::lock_guard lock(mutex_);
            urls_ << url;
            return result_;
        });
    }
    ~RecordingOpener() {
        CHyperLinkThread::WaitForThreadsForTesting();
        CHyperLinkThread::SetOpenerForTesting({});
    }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    /// Waits for every link thread, delivers what they queued for the user-interface thread, and returns the
    /// addresses opened so far.
    QStringList Opened() {
        CHyperLinkThread::WaitForThreadsForTesting();
        QCoreApplication::sendPostedEvents();
        std::lock_guard lock(mutex_);
        return urls_;
    }

private:
    std::mutex mutex_;
    QStringList urls_;  // guarded by mutex_
    const int result_;
};

}  // namespace plimbo_test
