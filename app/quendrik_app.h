// The application object: the order in which the program starts and ends. The whole life of the program is
// one modal run of the main frog window; InitInstance returns when it closes. Constructed once by main();
// user-interface thread.
#pragma once

#include <functional>
#include <memory>

#include "settings/auto_start.h"

class CQuendrikApp : public CAutoStart {
public:
    /// The main window as the application object sees it: run modally, then destroyed.
    class MainWindow {
    public:
        virtual ~MainWindow() = default;
        /// Runs the window modally; returns when it closes (the result is ignored).
        virtual int DoModal() = 0;
        /// The program is asked to end (a termination signal, the end of the session): the window closes
        /// the way its Exit command does, storing what it keeps, and DoModal returns.
        virtual void EndSession() = 0;
    };
    /// Makes the main window; called once, after the single-instance check.
    using MainWindowFactory = std::function<std::unique_ptr<MainWindow>(CQuendrikApp&)>;

    explicit CQuendrikApp(MainWindowFactory factory);
    ~CQuendrikApp() override;

    /// Names the settings branch, reads the autostart flag, refuses a second instance (with its message),
    /// seeds the random generator, runs the main window modally and destroys it. SIGTERM, SIGINT and SIGHUP
    /// during the run end it through the window's EndSession. Always false.
    bool InitInstance();

    /// The one application object while it exists, or null.
    static CQuendrikApp* Instance();

private:
    MainWindowFactory factory_;
};
