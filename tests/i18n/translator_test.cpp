#include "i18n/translator.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

#include "i18n/translation_table.h"
#include "settings/settings_catalogue.h"
#include "tests/platform/locale_environment.h"

namespace {

using plimbo_test::LocaleEnvironment;

// The language is a plain int so that the lists can also hold numbers that stand for no language.
struct LookupCase {
    const char* key;
    int language;
    const char* expected;
};

// Taking the base class lets the same check run on CTranslationTable and on the hand-made
// ShortRows.
void ExpectLookups(const CTranslator& translator, std::span<const LookupCase> cases) {
    for (const LookupCase& c : cases) {
        EXPECT_EQ(translator.Translate(QString::fromUtf8(c.key), c.language), QString::fromUtf8(c.expected))
            << '"' << c.key << "\" in language " << c.language;
    }
}

// One key is tried in all nine languages that have a column, so two swapped columns would show.
// The other cases take different rows, among them one with a leading blank and one with line
// breaks.
TEST(Translator, LooksUpTheColumnOfTheLanguage) {
    const CTranslationTable table;
    const LookupCase cases[] = {
        {"Grad &Celsius", kEnglish, "Degrees &centigrade"},
        {"Grad &Celsius", kDanish, "&Celsius"},
        {"Grad &Celsius", kFrench, "Degrés &centigrades"},
        {"Grad &Celsius", kHungarian, "&Celsius fok"},
        {"Grad &Celsius", kDutch, "Graden &Celsius"},
        {"Grad &Celsius", kPolish, "Stopnie &Celsjusza"},
        {"Grad &Celsius", kSpanish, "Grados &centígrados"},
        {"Grad &Celsius", kItalian, "Gradi &centigradi"},
        {"Grad &Celsius", kCzech, "Stupne &Celsius"},
        {"&OK", kPolish, "&Zatwierdam"},
        {"&Englisch", kFrench, "Anglais"},
        {" als Standardstadt", kItalian, " come città di default"},
        {"Städtewetter...", kSpanish, "Condiciones metereológicas en las ciudades ..."},
        {"Es sind keine aktuellen Wetterdaten vorhanden.\n\nSoll Plimbo neue "
         "Wetterdaten aus dem Internet holen?",
         kSpanish,
         "No hay datos metereológicos disponibles.\n\n¿Debe Plimbi obtener nuevos datos "
         "metereológicos de Internet?"},
    };
    ExpectLookups(table, cases);
}

// A failed lookup returns its input unchanged, never an empty text or an error. That holds both
// for a language without a column and for a text that differs from a key by its marker, its case
// or a blank at either end.
TEST(Translator, GivesTheKeyForLanguagesWithoutColumnAndForTextsThatAreNoKey) {
    const CTranslationTable table;
    const LookupCase cases[] = {
        {"Grad &Celsius", kGerman, "Grad &Celsius"},
        {"Grad &Celsius", kPortuguese, "Grad &Celsius"},
        {"Grad &Celsius", 0, "Grad &Celsius"},
        {"Grad &Celsius", 12, "Grad &Celsius"},
        {"Grad &Celsius", -2, "Grad &Celsius"},
        {"Grad &Celsius", 100000, "Grad &Celsius"},
        {"Englisch", kFrench, "Englisch"},               // the key has the marker
        {"grad &celsius", kEnglish, "grad &celsius"},    // keys compare case-sensitively
        {"Grad &Celsius ", kEnglish, "Grad &Celsius "},  // and whole
        {"als Standardstadt", kEnglish, "als Standardstadt"},
        {"Proxy settings", kFrench, "Proxy settings"},
        {"", kEnglish, ""},
    };
    ExpectLookups(table, cases);
}

// A table of hand-made rows, to show how a field is cut from the joined translations.
class ShortRows : public CTranslator {
public:
    // "Drei" has three fields, "Leer" has an empty row, "Lücken" has all nine with the second one
    // empty, and "Zehn" has one more than there are languages.
    ShortRows() {
        Insert("Drei", "one@two@three");
        Insert("Leer", "");
        Insert("Lücken", "a@@c@d@e@f@g@h@last");
        Insert("Zehn", "0@1@2@3@4@5@6@7@8@9");
    }
};

// A known key with a missing field gives an empty text, not the key. Hungarian is column 3, while
// "Drei" only fills columns 0 to 2, so the result is empty. German has no column and returns the
// key before any row matters, hence "Leer" for the empty row. In "Zehn" the Czech column 8 ends at
// the next "@" and gives "8" without the surplus "@9".
TEST(Translator, CutsTheFieldOfTheColumnAndGivesEmptyTextWhenFieldsAreMissing) {
    const ShortRows rows;
    const LookupCase cases[] = {
        {"Drei", kEnglish, "one"}, {"Drei", kDanish, "two"}, {"Drei", kFrench, "three"},
        {"Drei", kHungarian, ""},  {"Drei", kPolish, ""},    {"Drei", kCzech, ""},
        {"Leer", kEnglish, ""},    {"Leer", kDanish, ""},    {"Leer", kGerman, "Leer"},
        {"Lücken", kDanish, ""},   {"Lücken", kFrench, "c"}, {"Lücken", kCzech, "last"},
        {"Zehn", kCzech, "8"},  // a surplus field is never reached
    };
    ExpectLookups(rows, cases);
}

// Column -1 means that no translation exists and keys stay as they are. The data file is chosen
// separately: German has a file of its own, whereas Portuguese and unknown numbers use the English
// one although their texts remain German.
TEST(Translator, LanguageTableGivesColumnAndDataFile) {
    struct LanguageCase {
        int id;
        int column;
        const char* dataFile;
    };
    const LanguageCase cases[] = {
        {kGerman, -1, "plimbo_deu.txt"},     {kEnglish, 0, "plimbo_eng.txt"},
        {kFrench, 2, "plimbo_fr.txt"},       {kItalian, 7, "plimbo_it.txt"},
        {kCzech, 8, "plimbo_cz.txt"},        {kSpanish, 6, "plimbo_es.txt"},
        {kPortuguese, -1, "plimbo_eng.txt"}, {kPolish, 5, "plimbo_pl.txt"},
        {kHungarian, 3, "plimbo_ug.txt"},    {kDutch, 4, "plimbo_nl.txt"},
        {kDanish, 1, "plimbo_dn.txt"},       {0, -1, "plimbo_eng.txt"},
        {12, -1, "plimbo_eng.txt"},          {-1, -1, "plimbo_eng.txt"},
        {1000, -1, "plimbo_eng.txt"},
    };
    for (const LanguageCase& c : cases) {
        EXPECT_EQ(CTranslator::ColumnOf(c.id), c.column) << c.id;
        EXPECT_STREQ(CTranslator::DataFileName(c.id), c.dataFile) << c.id;
    }
}

TEST(Translator, EveryListedSystemCodeSelectsItsLanguageAndEveryOtherCodeEnglish) {
    std::map<int, int> expected;
    for (int code : {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}) expected[code] = kGerman;
    for (int code : {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C}) expected[code] = kFrench;
    for (int code : {0x0410, 0x0810}) expected[code] = kItalian;
    expected[0x0405] = kCzech;
    // From 0x040A in steps of 0x0400 up to 0x500A makes 20 codes. The next step, 0x540A, is
    // Spanish for the United States; it is left out on purpose and must give English, as the
    // locale es_US does below.
    for (int code = 0x040A; code <= 0x500A; code += 0x0400) expected[code] = kSpanish;
    for (int code : {0x0416, 0x0816}) expected[code] = kPortuguese;
    expected[0x0415] = kPolish;
    expected[0x040E] = kHungarian;
    for (int code : {0x0413, 0x0813}) expected[code] = kDutch;
    expected[0x0406] = kDanish;
    // The terms follow the groups above and add up to 41. A code entered in two groups would
    // overwrite its first entry and make the map smaller than the sum.
    ASSERT_EQ(expected.size(), 5u + 6 + 2 + 1 + 20 + 2 + 1 + 1 + 2 + 1);

    // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and the loop would
    // not end.
    for (int code = 0; code <= 0xFFFF; ++code) {
        const auto listed = expected.find(code);
        const int language = listed == expected.end() ? kEnglish : listed->second;
        // Stopping at the first wrong code avoids thousands of messages when a whole group is
        // wrong.
        ASSERT_EQ(CTranslator::LanguageOfSystemCode(static_cast<std::uint16_t>(code)), language)
            << std::hex << "code 0x" << code;
    }
}

TEST(Translator, SystemLanguageComesFromTheLocale) {
    struct LocaleCase {
        const char* lang;
        int language;
    };
    const LocaleCase cases[] = {
        {"de_AT.UTF-8", kGerman},
        {"de_DE.UTF-8", kGerman},
        {"en_US.UTF-8", kEnglish},
        {"ru_RU.UTF-8", kEnglish},
        {"pt_PT.UTF-8", kPortuguese},
        {"pt_BR.UTF-8", kPortuguese},
        {"es_MX.UTF-8", kSpanish},
        {"es_US.UTF-8", kEnglish},  // a sub-language the table does not list
        {"fr_CA.UTF-8", kFrench},
        {"nl_BE.UTF-8", kDutch},
        {"da_DK.UTF-8", kDanish},
        {"C", kEnglish},
        {"", kEnglish},
    };
    LocaleEnvironment environment(nullptr);
    for (const LocaleCase& c : cases) {
        environment.Set(nullptr, nullptr, c.lang);
        EXPECT_EQ(CTranslator::GetSystemLanguage(), c.language) << c.lang;
    }
}

TEST(Translator, CurrentLanguageIsTheSettingReadAfreshOnEveryLookup) {
    // The locale is English so that a fallback to it would be noticed. If a stored 0 or 12 were
    // treated as no setting, the lookup below would give "Degrees &centigrade" instead of the key.
    LocaleEnvironment environment("en_US.UTF-8");
    const CTranslationTable table;
    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kDutch));
    EXPECT_EQ(table.Translate("Grad &Celsius"), "Graden &Celsius");
    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kDanish));
    EXPECT_EQ(table.Translate("Grad &Celsius"), "&Celsius");
    EXPECT_EQ(CTranslator::CurrentLanguage(), kDanish);

    for (int language : {0, 12, int(kPortuguese)}) {
        ASSERT_TRUE(settings::WriteInt(settings::kLanguage, language));
        EXPECT_EQ(table.Translate("Grad &Celsius"), "Grad &Celsius") << language;
        EXPECT_STREQ(CTranslator::DataFileName(CTranslator::CurrentLanguage()), "plimbo_eng.txt") << language;
    }
}

TEST(Translator, GermanSettingKeepsEveryKey) {
    const CTranslationTable table;
    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kGerman));
    const QStringList keys = table.Keys();
    // Without this check an empty table would pass, as the loop would have nothing to compare.
    ASSERT_FALSE(keys.isEmpty());
    for (const QString& key : keys) EXPECT_EQ(table.Translate(key), key) << key.toStdString();
}

TEST(Translator, WithoutSettingTheSystemLanguageDecides) {
    const CTranslationTable table;
    // This part needs a state without a stored language, so the only write comes at the end of the
    // test; after it the locale no longer counts. Portuguese is recognised from the locale but has
    // no column, so the keys come back.
    LocaleEnvironment environment("pt_BR.UTF-8");
    EXPECT_EQ(CTranslator::CurrentLanguage(), kPortuguese);
    EXPECT_EQ(table.Translate("Grad &Celsius"), "Grad &Celsius");
    EXPECT_EQ(table.Translate("Beenden"), "Beenden");
    EXPECT_STREQ(CTranslator::DataFileName(CTranslator::CurrentLanguage()), "plimbo_eng.txt");

    // The same table follows the new locale at once, which shows that the system language is not
    // remembered from the first lookup either.
    environment.Set(nullptr, nullptr, "fr_CH.UTF-8");
    EXPECT_EQ(table.Translate("&Englisch"), "Anglais");
    EXPECT_STREQ(CTranslator::DataFileName(CTranslator::CurrentLanguage()), "plimbo_fr.txt");

    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kEnglish));  // a stored choice wins
    EXPECT_EQ(table.Translate("&Englisch"), "English");
}

}  // namespace
