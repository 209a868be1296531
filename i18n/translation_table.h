// The built-in translation table: all keys of the program with their nine translations. Every owner (each
// dialog, page, the sheet and the main window, through CDialogTranslator) builds its own; it does not change
// after construction. User-interface thread.
#pragma once

#include "i18n/translator.h"

class CTranslationTable : public CTranslator {
public:
    CTranslationTable();
    ~CTranslationTable() override;
};
