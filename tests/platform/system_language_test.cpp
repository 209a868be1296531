/*
 * Checks how a locale name becomes a 16-bit language code and which environment variable supplies
 * the name. The first test passes names straight to LanguageCodeOfLocale; the second sets three
 * variables and asks SystemLanguageCode, which has to choose among them first. Both walk a table
 * and print the failing row.
 */
#include "platform/system_language.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/platform/locale_environment.h"

namespace {

using plimbo_test::LocaleEnvironment;

// A locale name and the code it must give. In the rows below the low byte goes with the language
// and the high byte with the territory: de_DE is 0x0407 and de_AT is 0x0C07.
struct LocaleCase {
    const char* locale;
    std::uint16_t code;
};

// A missing name and an unknown one are kept apart: ".UTF-8" has nothing before its codeset and
// gives 0x0409 like "C", while "xx_YY" gives kLanguageCodeUnknown. A three-letter "deu" is not
// shortened to "de". The default of a language need not be its home country's code: "es" gives
// 0x040A but "es_ES" gives 0x0C0A.
TEST(SystemLanguage, LocaleNamesGiveTheirLanguageCodes) {
    const LocaleCase cases[] = {
        // Every code the translation table selects a language by.
        {"de_DE", 0x0407},
        {"de_CH", 0x0807},
        {"de_AT", 0x0C07},
        {"de_LU", 0x1007},
        {"de_LI", 0x1407},
        {"fr_FR", 0x040C},
        {"fr_BE", 0x080C},
        {"fr_CA", 0x0C0C},
        {"fr_CH", 0x100C},
        {"fr_LU", 0x140C},
        {"fr_MC", 0x180C},
        {"it_IT", 0x0410},
        {"it_CH", 0x0810},
        {"cs_CZ", 0x0405},
        {"es", 0x040A},
        {"es_MX", 0x080A},
        {"es_ES", 0x0C0A},
        {"es_GT", 0x100A},
        {"es_CR", 0x140A},
        {"es_PA", 0x180A},
        {"es_DO", 0x1C0A},
        {"es_VE", 0x200A},
        {"es_CO", 0x240A},
        {"es_PE", 0x280A},
        {"es_AR", 0x2C0A},
        {"es_EC", 0x300A},
        {"es_CL", 0x340A},
        {"es_UY", 0x380A},
        {"es_PY", 0x3C0A},
        {"es_BO", 0x400A},
        {"es_SV", 0x440A},
        {"es_HN", 0x480A},
        {"es_NI", 0x4C0A},
        {"es_PR", 0x500A},
        {"pt_BR", 0x0416},
        {"pt_PT", 0x0816},
        {"pl_PL", 0x0415},
        {"hu_HU", 0x040E},
        {"nl_NL", 0x0413},
        {"nl_BE", 0x0813},
        {"da_DK", 0x0406},
        // Some of the others.
        {"en_US", 0x0409},
        {"en_GB", 0x0809},
        {"ru_RU", 0x0419},
        {"sv_SE", 0x041D},
        {"es_US", 0x540A},
        {"zh_CN", 0x0804},
        {"ja_JP", 0x0411},
        // Codeset and modifier, case, a dash for the underscore.
        {"de_AT.UTF-8@euro", 0x0C07},
        {"de_AT@euro", 0x0C07},
        {"fr_CA.ISO-8859-1", 0x0C0C},
        {"DE_at.utf8", 0x0C07},
        {"pt-BR", 0x0416},
        // A language alone, or with a territory the table does not list: its default code.
        {"de", 0x0407},
        {"pt", 0x0416},
        {"de_BE", 0x0407},
        {"da_GL", 0x0406},
        // No language named, or an unknown one.
        {"C", 0x0409},
        {"C.UTF-8", 0x0409},
        {"POSIX", 0x0409},
        {"", 0x0409},
        {".UTF-8", 0x0409},
        {"xx_YY", platform::kLanguageCodeUnknown},
        {"_DE", platform::kLanguageCodeUnknown},
        {"deu_DE", platform::kLanguageCodeUnknown},
    };
    for (const LocaleCase& c : cases) {
        EXPECT_EQ(platform::LanguageCodeOfLocale(c.locale), c.code) << '"' << c.locale << '"';
    }
}

TEST(SystemLanguage, ReadsLcAllThenLcMessagesThenLang) {
    struct EnvironmentCase {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::uint16_t code;
    };
    // The first variable with any text decides, even if that text is "C": with LC_ALL as "C", a
    // German LANG is not consulted and the code is 0x0409.
    const EnvironmentCase cases[] = {
        {"fr_FR.UTF-8", "de_DE.UTF-8", "it_IT.UTF-8", 0x040C},
        {nullptr, "de_CH.UTF-8", "it_IT.UTF-8", 0x0807},
        {nullptr, nullptr, "it_CH.UTF-8", 0x0810},
        {"", "", "nl_BE.UTF-8", 0x0813},  // an empty variable counts as unset
        {"C", nullptr, "de_DE.UTF-8", 0x0409},
        {nullptr, nullptr, nullptr, 0x0409},
        {"", "", "", 0x0409},
    };
    LocaleEnvironment environment(nullptr);
    for (const EnvironmentCase& c : cases) {
        // Each row passes all three values, so none is left over from the row before.
        environment.Set(c.lcAll, c.lcMessages, c.lang);
        // Null entries are printed as a dash because a null character pointer must not be
        // streamed.
        EXPECT_EQ(platform::SystemLanguageCode(), c.code)
            << (c.lcAll ? c.lcAll : "-") << ' ' << (c.lcMessages ? c.lcMessages : "-") << ' '
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
