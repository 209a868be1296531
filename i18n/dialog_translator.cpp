#include "i18n/dialog_translator.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

constexpr char kOwnTranslatorProperty[] = "plimboOwnTranslator";

void TranslateControls(QWidget* parent, const CTranslator& translator) {
    // Guarded pointers: a control that goes away while the walk runs is skipped, never touched.
    QList<QPointer<QWidget>> children;
    for (QObject* child : parent->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) children.append(widget);
    }
    for (const QPointer<QWidget>& child : children) {
        // A window of its own (a dialog opened from this one, a popup) and a page with its own translator
        // translate themselves.
        if (!child || child->isWindow() || child->property(kOwnTranslatorProperty).toBool()) continue;
        if (auto* label = qobject_cast<QLabel*>(child)) {
            label->setText(translator.Translate(label->text()));
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            button->setText(translator.Translate(button->text()));
        } else if (auto* group = qobject_cast<QGroupBox*>(child)) {
            group->setTitle(translator.Translate(group->title()));
        }
        if (child) TranslateControls(child, translator);
    }
}

}  // namespace

CDialogTranslator::CDialogTranslator() : table_(std::make_unique<CTranslationTable>()) {}

CDialogTranslator::~CDialogTranslator() = default;

void CDialogTranslator::TranslateWindow(QWidget* window) {
    if (!window) return;
    window->setWindowTitle(table_->Translate(window->windowTitle()));
    TranslateControls(window, *table_);
}

void CDialogTranslator::MarkOwnTranslator(QWidget* widget) {
    if (widget) widget->setProperty(kOwnTranslatorProperty, true);
}
