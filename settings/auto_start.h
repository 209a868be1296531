// The program's entries outside its own settings: the single-instance guard and the autostart entry, with
// the run-on-startup flag that remembers the user's choice. A base of the application object; the options
// page switches the entry. User-interface thread.
#pragma once

#include <QString>
#include <memory>

namespace platform {
class SingleInstanceGuard;
}

class CAutoStart {
public:
    CAutoStart();
    /// Writes m_bRunOnStartup to Config/RunOnStartup (always, changed or not) and releases the guard.
    virtual ~CAutoStart();

    /// m_strName := the application name when empty; m_bRunOnStartup := Config/RunOnStartup != 0.
    void ReadRunOnStartup();

    /// Writes m_bRunOnStartup to Config/RunOnStartup now (the options do it when applied, so that a session
    /// that ends without the destructor loses nothing).
    void StoreRunOnStartup();

    /// True unless another instance of the program runs for this user (the guard m_strName + "Prevent").
    bool IsFirstInstance();

    /// Writes (on) or deletes (off) the autostart entry named m_strName for the program's stable path
    /// (platform::ExecutablePath); the result of that operation. The caller sets m_bRunOnStartup itself.
    bool SetAutoStart(bool on);

    /// Whether the autostart entry named m_strName exists: what the user finds at the next login.
    bool AutoStartEntryExists() const;

    std::unique_ptr<platform::SingleInstanceGuard> m_hMutex;
    QString m_strName;
    bool m_bRunOnStartup = false;
};
