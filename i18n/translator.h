// Every text the program shows is written as a German phrase, the key, and looked up at the moment it is
// shown. CTranslator holds the key -> translations map and does the lookup; it also defines the language
// ids and their data files, and derives the default language from the system's. Each owner (every dialog,
// page, the sheet and the main window) builds its own CTranslationTable. User-interface thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

/// Language ids (the setting CTranslator/Language).
enum LanguageId : int {
    kGerman = 1,
    kEnglish = 2,
    kFrench = 3,
    kItalian = 4,
    kCzech = 5,
    kSpanish = 6,
    kPortuguese = 7,  // chosen only by the system language: German texts, English data file
    kPolish = 8,
    kHungarian = 9,
    kDutch = 10,
    kDanish = 11,
};

class CTranslator {
public:
    CTranslator() = default;
    virtual ~CTranslator() = default;

    /// The text of `key` in `language` (-1: the current setting, read afresh on every call). The key itself
    /// for German, Portuguese, an id outside 1 ... 11, or a key that is not in the table; "" when the
    /// translation has fewer fields than the language's column needs.
    QString Translate(const QString& key, int language = -1) const;

    /// The language id of the user's system language (its 16-bit code compared exactly).
    static int GetSystemLanguage();
    /// The language id a 16-bit system language code selects: the listed codes exactly, English for any
    /// other.
    static int LanguageOfSystemCode(std::uint16_t code);
    /// CTranslator/Language, default GetSystemLanguage().
    static int CurrentLanguage();
    /// The data file of a language on the data server ("plimbo_deu.txt", ...; English for every other id).
    static const char* DataFileName(int language);
    /// The column of a language's translation in the table, or -1 when it has none (German, Portuguese,
    /// unknown ids).
    static int ColumnOf(int language);

    /// Every key of the table, in no particular order.
    QStringList Keys() const;
    /// The translations of `key` joined by "@" as stored, or "" for a key that is not in the table.
    QString TranslationText(const QString& key) const;

protected:
    /// Adds a row: the key and its nine translations joined by "@" (English, Danish, French, Hungarian,
    /// Dutch, Polish, Spanish, Italian, Czech).
    void Insert(const QString& key, const QString& translations);

private:
    QHash<QString, QString> table_;
};
