// The baseline of the desktop benchmark: a bare Qt 6 window of the frog window's size that shows nothing
// and does nothing.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare Qt window"));
    window.setFixedSize(186, 333);
    window.show();
    return application.exec();
}
