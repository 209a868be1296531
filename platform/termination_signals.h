// The signals that ask a desktop program to end (SIGTERM from the session or `kill`, SIGINT from a terminal,
// SIGHUP when the terminal goes), turned into a call on the user-interface thread: the handler only writes
// the signal number into a pipe, and a socket notifier reads it in the event loop. One object at a time;
// create, use and destroy it on the user-interface thread.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    /// Installs the handlers; `onSignal` runs in the event loop with the signal number, once per signal
    /// received. The previous handlers come back when the object is destroyed.
    explicit TerminationSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    /// False when the pipe or a handler could not be set up (the signals then end the program as before).
    bool Installed() const { return installed_; }

private:
    void ReadPending();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;  // a child
    bool installed_ = false;
};

}  // namespace platform
