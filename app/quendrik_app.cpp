#include "app/quendrik_app.h"

#include <ctime>

#include "platform/message_box.h"
#include "platform/random.h"
#include "platform/settings_store.h"
#include "platform/termination_signals.h"

namespace {
CQuendrikApp* g_app = nullptr;
}

CQuendrikApp::CQuendrikApp(MainWindowFactory factory) : factory_(std::move(factory)) {
    g_app = this;
}

CQuendrikApp::~CQuendrikApp() {
    if (g_app == this) g_app = nullptr;
}

CQuendrikApp* CQuendrikApp::Instance() {
    return g_app;
}

bool CQuendrikApp::InitInstance() {
    platform::Settings().SetRegistryKey(QStringLiteral("Norvant"));
    ReadRunOnStartup();
    if (!IsFirstInstance()) {
        platform::ShowMessage(nullptr, QStringLiteral("Plimbo already running on this machine"));
        return false;
    }
    platform::SeedRandom(static_cast<unsigned>(std::time(nullptr)));
    if (factory_) {
        std::unique_ptr<MainWindow> window = factory_(*this);
        if (window) {
            // A desktop program usually ends with the session: the signal is handed to the event loop and
            // closes the window in order, so nothing it keeps is lost.
            MainWindow* running = window.get();
            const platform::TerminationSignals termination([running](int) { running->EndSession(); });
            window->DoModal();
        }
    }
    return false;
}
