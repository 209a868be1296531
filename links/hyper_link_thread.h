// The short-lived thread that opens one address in the browser, so that a slow browser start never blocks a
// window. Each Begin() starts one thread that owns its CHyperLinkThread and frees it when it ends; it shares
// nothing with the user-interface thread. A failure is reported with a beep and a message box, both handed to
// the user-interface thread.
#pragma once

#include <QString>
#include <functional>

class CHyperLinkThread {
public:
    /// Opens an address; returns one of platform/link_opener.h's numbers (above 32: opened).
    using Opener = std::function<int(const QString& url)>;

    /// Starts a thread that opens `url` and returns at once; the thread ends by itself.
    static void Begin(const QString& url);

    CHyperLinkThread() = default;
    virtual ~CHyperLinkThread() = default;

    /// Always true: the thread has nothing to set up.
    virtual bool InitInstance() { return true; }

    /// The thread's run function: opens m_strURL; when that fails, queues the exclamation beep and the box
    /// FailureMessage(result) on the user-interface thread. Returns 0, the thread's exit code.
    int OpenLink();

    /// "Can't open link:\n\n" and the text for `result`.
    static QString FailureMessage(int result);
    /// The text for a failure number ("Unknown Error (n) occurred." for numbers without one).
    static QString ErrorText(int result);

    /// Replaces the opener of every thread started later (tests); an empty function restores the browser.
    static void SetOpenerForTesting(Opener opener);
    /// Blocks until every thread started so far has ended (tests).
    static void WaitForThreadsForTesting();

    QString m_strURL;
};
