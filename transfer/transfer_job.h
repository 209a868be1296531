// The job record of one download: what the user-interface thread asks for (address, language, accounts,
// where to report) and what the worker delivers (the server and object it split off, the received text, the
// failed flag). Shared by the main window and the worker through std::shared_ptr. The window fills it
// before the worker starts; from then on only the worker writes it, until the window receives
// UM_TRANSFERDONE, during which the worker waits, so the window then reads it freely.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "transfer/transfer_notify.h"
#include "transfer/transfer_settings.h"

class CTransferThread;

struct CTransferJob : std::enable_shared_from_this<CTransferJob> {
    /// The main window's end of the send channel; receives UM_TRANSFERDONE and the notifications.
    CTransferNotifyTarget m_NotifyWnd;
    /// The worker that runs the job (set by the worker's creation; empty once it is gone).
    std::weak_ptr<CTransferThread> m_pWorker;
    /// The full address of the data file.
    std::string m_strAddress;
    /// The body of the reply, each LF widened to CR LF.
    std::string m_strText;
    /// Host part and path part of the address (set by the worker).
    std::string m_strServer;
    std::string m_strObject;
    /// The worker's id (CTransferThread::ThreadId, set by CTransferThread::Create before the thread runs);
    /// identifies the job in the completion handling.
    uint32_t m_dwThreadID = 0;
    CTransferSettings m_Settings;
    /// The transfer did not deliver data.
    bool m_bFailed = false;
    /// The language id whose data file is requested; the text is cached under it.
    int m_nLanguage = 0;

    /// Port and scheme of the address (set by the worker): an explicit port is honoured, https too.
    uint16_t m_nPort = 80;
    bool m_bSecure = false;

    /// The record check: when set, the worker runs it on the received text after the body was read; false
    /// (a "successful" reply holding no weather records, such as a portal's or a proxy's page) fails the
    /// job like a failed read. Runs on the worker thread: it may use only what it owns.
    std::function<bool(std::string_view text)> m_fnAcceptText;
    /// A fetch in the background (the hourly freshness check): the worker shows no "Error %s" box; the
    /// window decides what to report.
    bool m_bQuiet = false;
};

/// A new job record for `address` in `language` with `settings`, reporting to `notify`; not failed yet.
std::shared_ptr<CTransferJob> CreateTransferJob(std::string address, int language, CTransferSettings settings,
                                                CTransferNotifyTarget notify);

/// The pieces of an address "scheme://[account@]authority[path]", as views into it. The account (RFC 3986's
/// userinfo) ends at the last '@' before the path, so that a password may hold a raw '/', '?', '#' or '@'; an
/// '@' of the path is written "%40". Without "://" the scheme is empty and the rest starts at the beginning.
struct CAddressParts {
    std::string_view scheme;     // "http"; empty without "://"
    std::string_view account;    // "user:password", without the '@'; empty when there is none
    bool hasAccount = false;     // an '@' was found (the account may be empty: "http://@host/")
    std::string_view authority;  // "host", "host:port", "[::1]:port"
    std::string_view path;       // from the first '/', '?' or '#' after the authority; may be empty
};
CAddressParts SplitAddressParts(std::string_view address);

/// The address as it may be shown: without an account written into it ("http://user:pw@host/" shows
/// "http://host/").
std::string DisplayAddress(std::string_view address);
