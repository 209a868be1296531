#include "platform/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace platform {
namespace {

// Centred on its owner's window once it knows its own size (QMessageBox settles it as it is shown), before
// it is mapped; Qt's own placement guesses at decorations and lands beside the middle.
class CentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (const QWidget* owner = parentWidget())
            move(owner->window()->frameGeometry().center() - rect().center());
    }
};

}  // namespace

QWidget* DefaultMessageOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if ((type == Qt::Window || type == Qt::Dialog) && window->isVisible() && !window->isMinimized() &&
            window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            return window;
        }
    }
    return nullptr;
}

MessageAnswer QtMessageBoxService::Show(QWidget* owner, const MessageRequest& request) {
    CentredMessageBox box(owner ? owner : DefaultMessageOwner());
    // The frog stays on top of other windows, and a box without a frog in this process (a second instance)
    // may still stand where another one's frog is: the box stays on top as well, so it is the newer of the
    // windows on top and lies above them.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    box.setTextFormat(Qt::PlainText);
    switch (request.icon) {
        case MessageIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MessageIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    if (request.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    const int result = box.exec();
    if (request.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

void InstallQtMessageBoxes() {
    static QtMessageBoxService service;
    SetMessageBoxService(&service);
}

}  // namespace platform
