#include "i18n/translator.h"

#include <algorithm>
#include <iterator>

#include "platform/system_language.h"
#include "settings/settings_catalogue.h"

namespace {

struct LanguageRow {
    int id;
    int column;  // -1: the key itself
    const char* dataFile;
};

// The columns are zero-based positions in the joined text and must follow the field order that
// Insert documents. Portuguese pairs column -1 with the English file, so its phrases stay German
// while its data is English.
constexpr LanguageRow kLanguages[] = {
    {kGerman, -1, "plimbo_deu.txt"},     {kEnglish, 0, "plimbo_eng.txt"}, {kFrench, 2, "plimbo_fr.txt"},
    {kItalian, 7, "plimbo_it.txt"},      {kCzech, 8, "plimbo_cz.txt"},    {kSpanish, 6, "plimbo_es.txt"},
    {kPortuguese, -1, "plimbo_eng.txt"}, {kPolish, 5, "plimbo_pl.txt"},   {kHungarian, 3, "plimbo_ug.txt"},
    {kDutch, 4, "plimbo_nl.txt"},        {kDanish, 1, "plimbo_dn.txt"},
};

struct SystemCodeRow {
    // The full code, region part included, because the search tests for equality: Dutch needs a
    // row for 0x0413 and another for 0x0813.
    std::uint16_t code;
    int id;
};

// The system language codes that select a language; every other code selects English.
constexpr SystemCodeRow kSystemCodes[] = {
    {0x0407, kGerman},  {0x0807, kGerman},    {0x0C07, kGerman},     {0x1007, kGerman},
    {0x1407, kGerman},  {0x040C, kFrench},    {0x080C, kFrench},     {0x0C0C, kFrench},
    {0x100C, kFrench},  {0x140C, kFrench},    {0x180C, kFrench},     {0x0410, kItalian},
    {0x0810, kItalian}, {0x0405, kCzech},     {0x040A, kSpanish},    {0x080A, kSpanish},
    {0x0C0A, kSpanish}, {0x100A, kSpanish},   {0x140A, kSpanish},    {0x180A, kSpanish},
    {0x1C0A, kSpanish}, {0x200A, kSpanish},   {0x240A, kSpanish},    {0x280A, kSpanish},
    {0x2C0A, kSpanish}, {0x300A, kSpanish},   {0x340A, kSpanish},    {0x380A, kSpanish},
    {0x3C0A, kSpanish}, {0x400A, kSpanish},   {0x440A, kSpanish},    {0x480A, kSpanish},
    {0x4C0A, kSpanish}, {0x500A, kSpanish},   {0x0416, kPortuguese}, {0x0816, kPortuguese},
    {0x0415, kPolish},  {0x040E, kHungarian}, {0x0413, kDutch},      {0x0813, kDutch},
    {0x0406, kDanish},
};

const LanguageRow* FindLanguage(int language) {
    const auto* found = std::find_if(std::begin(kLanguages), std::end(kLanguages),
                                     [language](const LanguageRow& row) { return row.id == language; });
    return found == std::end(kLanguages) ? nullptr : found;
}

}  // namespace

QString CTranslator::Translate(const QString& key, int language) const {
    if (language == -1) language = CurrentLanguage();
    const int column = ColumnOf(language);
    if (column < 0) return key;
    const auto entry = table_.constFind(key);
    if (entry == table_.constEnd()) return key;

    // The field runs from the column-th "@" to the next one; too few separators give the empty text.
    const QString& text = entry.value();
    // For Hungarian, column 3, in "a@b@c@d@e" the start moves from 0 to 2, 4 and 6; the next
    // separator is at 7, so the result is "d".
    qsizetype start = 0;
    for (int skipped = 0; skipped < column; ++skipped) {
        const qsizetype separator = text.indexOf(QLatin1Char('@'), start);
        if (separator < 0) return QString();
        start = separator + 1;
    }
    const qsizetype end = text.indexOf(QLatin1Char('@'), start);
    // The last field has no separator after it; a length of -1 makes mid() take the rest of the
    // text.
    return text.mid(start, end < 0 ? -1 : end - start);
}

int CTranslator::LanguageOfSystemCode(std::uint16_t code) {
    const auto* found = std::find_if(std::begin(kSystemCodes), std::end(kSystemCodes),
                                     [code](const SystemCodeRow& row) { return row.code == code; });
    return found == std::end(kSystemCodes) ? kEnglish : found->id;
}

int CTranslator::GetSystemLanguage() {
    return LanguageOfSystemCode(platform::SystemLanguageCode());
}

int CTranslator::CurrentLanguage() {
    return settings::ReadInt(settings::kLanguage, GetSystemLanguage());
}

const char* CTranslator::DataFileName(int language) {
    const LanguageRow* row = FindLanguage(language);
    // The fallback is dereferenced unchecked, so the English row must stay in kLanguages.
    return row ? row->dataFile : FindLanguage(kEnglish)->dataFile;
}

int CTranslator::ColumnOf(int language) {
    const LanguageRow* row = FindLanguage(language);
    return row ? row->column : -1;
}

QStringList CTranslator::Keys() const {
    return table_.keys();
}

QString CTranslator::TranslationText(const QString& key) const {
    return table_.value(key);
}

void CTranslator::Insert(const QString& key, const QString& translations) {
    // Inserting a key that is already present replaces its translations, so the later row wins.
    table_.insert(key, translations);
}
