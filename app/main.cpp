// Plimbo: a tree frog in a glass jar on the desktop acts out the weather of the user's city.
#include <QApplication>

#include "app/command_line.h"
#include "app/quendrik_app.h"
#include "mainwnd/frog_window_factory.h"

int main(int argc, char* argv[]) {
    // Answered before Qt opens the display, so --help and --version work without one.
    if (const std::optional<int> exitCode = HandleCommandLine(argc, argv)) return *exitCode;
    QApplication application(argc, argv);
    CQuendrikApp app(&MakeFrogWindow);
    app.InitInstance();
    return 0;
}
