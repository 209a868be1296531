/*
 * Builds the frog window, with the application as its auto-start object.
 */
#include "mainwnd/frog_window_factory.h"

#include "mainwnd/quendrik_dlg.h"

std::unique_ptr<CQuendrikApp::MainWindow> MakeFrogWindow(CQuendrikApp& app) {
    return std::make_unique<CQuendrikDlg>(&app);
}
