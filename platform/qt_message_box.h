// The message boxes a user sees: a modal QMessageBox. Programs with widgets install it at start-up. A box
// is never hidden behind the always-on-top frog: it stays on top itself, is centred on its owner (a box
// that names none takes the active modal dialog, the active window or the frog), and takes the focus once
// shown. User-interface thread.
#pragma once

#include "platform/message_box.h"

namespace platform {

class QtMessageBoxService final : public MessageBoxService {
public:
    MessageAnswer Show(QWidget* owner, const MessageRequest& request) override;
};

/// The window a box that names no owner belongs to: the active modal dialog, else the active window, else
/// a visible window that stays on top; null when there is none (the box is then centred on the screen).
QWidget* DefaultMessageOwner();

/// Makes the Qt service the one in use for the rest of the program.
void InstallQtMessageBoxes();

}  // namespace platform
