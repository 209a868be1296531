// The message boxes a user sees: a modal QMessageBox. Programs with widgets install it at start-up.
#pragma once

#include "platform/message_box.h"

namespace platform {

class QtMessageBoxService final : public MessageBoxService {
public:
    MessageAnswer Show(QWidget* owner, const MessageRequest& request) override;
};

/// Makes the Qt service the one in use for the rest of the program.
void InstallQtMessageBoxes();

}  // namespace platform
