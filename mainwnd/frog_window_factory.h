// Makes the main frog window for the application object.
#pragma once

#include <memory>

#include "app/quendrik_app.h"

/// The frog window, ready to run modally.
std::unique_ptr<CQuendrikApp::MainWindow> MakeFrogWindow(CQuendrikApp& app);
