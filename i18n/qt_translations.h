// Qt's own translations of the texts Qt supplies itself (the Yes, No, OK, Cancel and Apply of message boxes
// and button boxes), loaded for the user-interface language so those buttons read like the rest of the
// program. One translator is installed into the application at a time; the application object owns it.
// User-interface thread.
#pragma once

#include <QString>

/// Installs Qt's translation ("qtbase_<lang>.qm" from Qt's translations folder) for a language id of the
/// translation table, replacing the one installed before, so a language chosen at run time takes effect for
/// the dialogs opened after. German, Portuguese and unknown ids load German, as their texts are German.
/// When Qt ships no translation for the language, none stays installed and Qt's English texts show.
void InstallQtTranslations(int languageId);

/// The language name of Qt's translation files for a language id ("da" for Danish, "de" for German,
/// Portuguese and unknown ids).
QString QtTranslationLanguage(int languageId);
