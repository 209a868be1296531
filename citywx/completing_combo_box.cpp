#include "citywx/completing_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "weather/display_text.h"

namespace {
constexpr int kBytesRole = Qt::UserRole + 1;
}

CCompletingComboEdit::CCompletingComboEdit(CCompletingComboBox* box) : QLineEdit(box), box_(box) {}

void CCompletingComboEdit::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        box_->AddString(QStringToDataText(text()));
        return;
    }
    const QString typed = event->text();
    if (event->key() == Qt::Key_Backspace || typed.isEmpty() || !typed.front().isPrint()) return;
    box_->CompleteEditText();
}

CCompletingComboBox::CCompletingComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setLineEdit(new CCompletingComboEdit(this));
    // The completion is ours; Qt's own would select and complete differently.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

void CCompletingComboBox::SetSortLocale(const QLocale& locale) {
    collator_ = QCollator(locale);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

int CCompletingComboBox::AddString(std::string_view entry) {
    const QString shown = DataTextToQString(entry);
    // Sorted as a sorted native box does: by the alphabet of the language, case aside.
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (collator_.compare(itemText(middle), shown) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // Inserting must not pick an entry: the box starts without a selection.
    const int selected = currentIndex();
    const QString edit = currentText();
    insertItem(low, shown, QByteArray(entry.data(), static_cast<qsizetype>(entry.size())));
    setItemData(low, QByteArray(entry.data(), static_cast<qsizetype>(entry.size())), kBytesRole);
    if (selected < 0) {
        setCurrentIndex(-1);
        setEditText(edit);
    }
    entries_.emplace(entry);
    return low;
}

bool CCompletingComboBox::HasString(std::string_view entry) const {
    return entries_.find(entry) != entries_.end();
}

std::string CCompletingComboBox::EntryText(int index) const {
    if (index < 0 || index >= count()) return {};
    return itemData(index, kBytesRole).toByteArray().toStdString();
}

void CCompletingComboBox::ResetContent() {
    clear();
    entries_.clear();
    clearEditText();
}

void CCompletingComboBox::CompleteEditText() {
    QLineEdit* edit = lineEdit();
    const QString typed = edit->text();
    const int found = findText(typed, Qt::MatchStartsWith);  // case-insensitive, first from the top
    if (found < 0) return;
    setCurrentIndex(found);
    const QString full = itemText(found);
    edit->setText(full);
    edit->setSelection(static_cast<int>(typed.size()), static_cast<int>(full.size() - typed.size()));
}

void CCompletingComboBox::showPopup() {
    QAbstractItemView* list = view();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, list->sizeHintForIndex(model()->index(i, 0)).width());
    // The list's frame and, with more entries than it shows at once, its scroll bar.
    int wanted = widest + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
        wanted += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    if (const QScreen* shown = screen()) wanted = std::min(wanted, shown->availableGeometry().width());
    // The popup is at least as wide as the box; this widens it to the entries.
    list->setMinimumWidth(wanted);
    QComboBox::showPopup();
}

void CCompletingComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the drop-down list moves the focus into the list's popup (more than once); that is no leaving.
    if (event->reason() != Qt::PopupFocusReason && !QApplication::activePopupWidget()) emit FocusLost();
}
