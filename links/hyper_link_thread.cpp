#include "links/hyper_link_thread.h"

#include <QApplication>
#include <QMetaObject>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/link_opener.h"
#include "platform/message_box.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_threadEnded;
int g_running = 0;                  // guarded by g_mutex
CHyperLinkThread::Opener g_opener;  // guarded by g_mutex

// Returns a copy, so the lock is free again before the opener runs and a slow browser start holds
// up no other thread.
CHyperLinkThread::Opener CurrentOpener() {
    std::lock_guard lock(g_mutex);
    if (g_opener) return g_opener;
    return [](const QString& url) { return platform::OpenUrlInBrowser(url); };
}

struct ErrorTextEntry {
    int result;
    const char* text;
};

// Matched by exact number, in any order; a number without an entry gets the generic text.
constexpr ErrorTextEntry kErrorTexts[] = {
    {0, "The operating system is out\nof memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied\naccess to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, "A sharing violation occurred. "},
    {27, "The filename association is\nincomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {31, "There is no application associated\nwith the given filename extension."},
    {32, "The specified dynamic-link library was not found."},
};

}  // namespace

void CHyperLinkThread::Begin(const QString& url) {
    auto thread = std::make_unique<CHyperLinkThread>();
    thread->m_strURL = url;
    {
        std::lock_guard lock(g_mutex);
        // Counted before the thread exists, so that a waiter cannot see zero while a thread is
        // still starting.
        ++g_running;
    }
    auto finished = [] {
        std::lock_guard lock(g_mutex);
        --g_running;
        g_threadEnded.notify_all();
    };
    try {
        std::thread([self = std::move(thread), finished]() mutable {
            // An exception leaving a thread function would end the whole program.
            try {
                if (self->InitInstance()) self->OpenLink();
                // Frees the object before the count drops, so on this path it is gone when a
                // waiter wakes.
                self.reset();
            } catch (...) {
                // Nothing to report to: the thread only ends.
            }
            finished();
        }).detach();
    } catch (...) {
        finished();  // no thread could be started: the link simply does not open, as before
    }
}

int CHyperLinkThread::OpenLink() {
    const int result = CurrentOpener()(m_strURL);
    if (result > 32) return 0;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return 0;
    // Message boxes belong to the user-interface thread; the beep goes with the box.
    const QString text = FailureMessage(result);
    QMetaObject::invokeMethod(
        application,
        [text] {
            QApplication::beep();
            platform::ShowMessage(nullptr, text, {}, platform::MessageButtons::Ok,
                                  platform::MessageIcon::Exclamation);
        },
        Qt::QueuedConnection);
    return 0;
}

QString CHyperLinkThread::FailureMessage(int result) {
    return QStringLiteral("Can't open link:\n\n") + ErrorText(result);
}

// ErrorText(2) finds its table entry; ErrorText(1) has none and gives "Unknown Error (1)
// occurred."
QString CHyperLinkThread::ErrorText(int result) {
    for (const ErrorTextEntry& entry : kErrorTexts) {
        if (entry.result == result) return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("Unknown Error (%1) occurred.").arg(result);
}

void CHyperLinkThread::SetOpenerForTesting(Opener opener) {
    std::lock_guard lock(g_mutex);
    g_opener = std::move(opener);
}

void CHyperLinkThread::WaitForThreadsForTesting() {
    std::unique_lock lock(g_mutex);
    // The predicate is tested before sleeping, so with no thread running this returns at once.
    g_threadEnded.wait(lock, [] { return g_running == 0; });
}
