// The built-in translation table: all keys of the program with their nine translations.
#pragma once

#include "i18n/translator.h"

class CTranslationTable : public CTranslator {
public:
    CTranslationTable();
    ~CTranslationTable() override;
};
