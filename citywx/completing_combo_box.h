// The country box of the city weather dialog: an editable, sorted combo box (CCompletingComboBox) whose
// edit field (CCompletingComboEdit) completes what is typed with the first entry it begins, so the next
// keystroke overwrites the completion. Entries are data texts (Windows-1252 bytes) shown as Unicode. Lives
// in its dialog (Qt parent); user-interface thread only.
#pragma once

#include <QCollator>
#include <QComboBox>
#include <QLineEdit>
#include <set>
#include <string>
#include <string_view>

class CCompletingComboBox;

class CCompletingComboEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit CCompletingComboEdit(CCompletingComboBox* box);

protected:
    /// After every typed character but Backspace: complete. After Return: add the text as an entry.
    void keyPressEvent(QKeyEvent* event) override;

private:
    CCompletingComboBox* box_;
};

class CCompletingComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit CCompletingComboBox(QWidget* parent = nullptr);

    /// The language whose alphabet orders the entries (the default locale until set). Set before adding.
    void SetSortLocale(const QLocale& locale);
    /// Adds `entry` at its place in the sorted order, case aside (duplicates allowed); returns its index.
    int AddString(std::string_view entry);
    /// Whether an entry equals `entry` exactly (case-sensitive bytes).
    bool HasString(std::string_view entry) const;
    /// The bytes of entry `index`; "" outside the box.
    std::string EntryText(int index) const;
    /// Removes every entry and empties the edit field.
    void ResetContent();

    /// Looks the edit field's whole text up as a case-insensitive prefix among the entries from the top;
    /// the first match becomes the selection, the field shows it whole, and what completes the typed text
    /// is selected. Changing the selection so does not count as the user's choice (no activated()).
    void CompleteEditText();

    /// Opens the drop-down list as wide as its longest entry (within the screen), however narrow the box.
    void showPopup() override;

signals:
    /// The box lost the keyboard focus (not to its own drop-down list).
    void FocusLost();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    QCollator collator_;
    std::multiset<std::string, std::less<>> entries_;  // the bytes of every entry, for exact look-ups
};
