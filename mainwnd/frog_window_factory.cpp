#include "mainwnd/frog_window_factory.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Stands in for the frog window until it exists: a small dialog that lives as long as the program.
class PlaceholderWindow final : public CQuendrikApp::MainWindow {
public:
    int DoModal() override {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Plimbo 1.0"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Plimbo"), &dialog));
        return dialog.exec();
    }
};

}  // namespace

std::unique_ptr<CQuendrikApp::MainWindow> MakeFrogWindow(CQuendrikApp&) {
    return std::make_unique<PlaceholderWindow>();
}
