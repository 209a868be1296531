// Translates a dialog's texts when it opens: its caption and every label, button (push, check, radio) and
// group box inside it, however Qt nests them, except those inside a nested page or dialog that carries a
// translator of its own (marked with MarkOwnTranslator). Every dialog, page and the options sheet derives
// from CDialogTranslator besides its Qt class. User-interface thread.
#pragma once

#include <memory>

#include "i18n/translation_table.h"

class QWidget;
class CWeatherDataStore;

class CDialogTranslator {
public:
    CDialogTranslator();
    virtual ~CDialogTranslator();

    /// Translates `window`'s caption and the texts of its labels, buttons and group boxes in the current
    /// language. A text that is no key stays as it is.
    virtual void TranslateWindow(QWidget* window);

    /// Marks `widget` as having a translator of its own: TranslateWindow of an enclosing window skips it and
    /// everything inside it.
    static void MarkOwnTranslator(QWidget* widget);

    /// The table, for keys looked up in code.
    const CTranslator& Translator() const { return *table_; }

private:
    std::unique_ptr<CTranslationTable> table_;
};

/// The translator of dialogs that show weather data: it also carries the (borrowed) data store.
class CDataDialogTranslator : public CDialogTranslator {
public:
    const CWeatherDataStore* m_pDataStore = nullptr;
};
