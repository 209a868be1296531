// Plimbo: a tree frog in a glass jar on the desktop acts out the weather of the user's city.
#include <QApplication>
#include <string_view>

#include "app/command_line.h"
#include "app/quendrik_app.h"
#include "mainwnd/frog_window_factory.h"
#include "platform/pointer_motion.h"
#include "platform/qt_message_box.h"

int main(int argc, char* argv[]) {
    // Answered before Qt opens the display, so --help and --version work without one.
    if (const std::optional<int> exitCode = HandleCommandLine(argc, argv)) return *exitCode;
    // A Wayland client may neither place nor raise its own window, nor take a shape: ask for X11 (XWayland)
    // unless the user chose a platform.
    bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        platformChosen = platformChosen || argument == "-platform" || argument == "--platform";
    }
    if (!platformChosen && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // Core pointer events with motion hints cost the frog far less than XInput2's stream of moves.
    platform::CorePointerEvents corePointer;
    QApplication application(argc, argv);
    corePointer.Done();
    platform::InstallQtMessageBoxes();
    CQuendrikApp app(&MakeFrogWindow);
    app.InitInstance();
    return 0;
}
