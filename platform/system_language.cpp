/*
 * Turns a POSIX locale name into a 16-bit language code by table lookup. SystemLanguageCode picks
 * the name from the environment and passes it to LanguageCodeOfLocale, which strips the codeset
 * and modifier, brings the rest to the table's spelling and asks Find twice at most: for the full
 * name, then for the language alone. Nothing is cached, so each call reads the environment again.
 */
#include "platform/system_language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

// Entries must be spelled as LanguageCodeOfLocale normalizes names: language in lower case, an
// underscore, territory in upper case. An entry such as "de-at" would never match.
struct LocaleCode {
    const char* locale;  // "language" (its default code) or "language_TERRITORY"
    std::uint16_t code;
};

// A language alone carries the code of its default sub-language. Spain's Spanish is 0x0C0A, the modern sort
// order that desktops report for Spain; 0x040A, the traditional sort, is what the bare "es" gives.
constexpr LocaleCode kLocaleCodes[] = {
    {"de", 0x0407},    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007},
    {"de_LI", 0x1407},

    {"en", 0x0409},    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_JM", 0x2009}, {"en_BZ", 0x2809},
    {"en_TT", 0x2C09}, {"en_ZW", 0x3009}, {"en_PH", 0x3409}, {"en_IN", 0x4009}, {"en_MY", 0x4409},
    {"en_SG", 0x4809},

    {"fr", 0x040C},    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"fr_MC", 0x180C},

    {"it", 0x0410},    {"it_IT", 0x0410}, {"it_CH", 0x0810},

    {"cs", 0x0405},    {"cs_CZ", 0x0405},

    {"es", 0x040A},    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_GT", 0x100A}, {"es_CR", 0x140A},
    {"es_PA", 0x180A}, {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A}, {"es_PE", 0x280A},
    {"es_AR", 0x2C0A}, {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A},
    {"es_BO", 0x400A}, {"es_SV", 0x440A}, {"es_HN", 0x480A}, {"es_NI", 0x4C0A}, {"es_PR", 0x500A},
    {"es_US", 0x540A},

    {"pt", 0x0416},    {"pt_BR", 0x0416}, {"pt_PT", 0x0816},

    {"pl", 0x0415},    {"pl_PL", 0x0415}, {"hu", 0x040E},    {"hu_HU", 0x040E}, {"nl", 0x0413},
    {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"da", 0x0406},    {"da_DK", 0x0406},

    {"ru", 0x0419},    {"ru_RU", 0x0419}, {"sv", 0x041D},    {"sv_SE", 0x041D}, {"sv_FI", 0x081D},
    {"fi", 0x040B},    {"fi_FI", 0x040B}, {"nb", 0x0414},    {"nb_NO", 0x0414}, {"no", 0x0414},
    {"no_NO", 0x0414}, {"nn", 0x0814},    {"nn_NO", 0x0814}, {"is", 0x040F},    {"is_IS", 0x040F},
    {"el", 0x0408},    {"el_GR", 0x0408}, {"tr", 0x041F},    {"tr_TR", 0x041F}, {"ja", 0x0411},
    {"ja_JP", 0x0411}, {"ko", 0x0412},    {"ko_KR", 0x0412}, {"zh", 0x0404},    {"zh_TW", 0x0404},
    {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404}, {"ar", 0x0401},
    {"ar_SA", 0x0401}, {"ar_EG", 0x0C01}, {"he", 0x040D},    {"he_IL", 0x040D}, {"uk", 0x0422},
    {"uk_UA", 0x0422}, {"be", 0x0423},    {"be_BY", 0x0423}, {"sk", 0x041B},    {"sk_SK", 0x041B},
    {"sl", 0x0424},    {"sl_SI", 0x0424}, {"hr", 0x041A},    {"hr_HR", 0x041A}, {"ro", 0x0418},
    {"ro_RO", 0x0418}, {"bg", 0x0402},    {"bg_BG", 0x0402}, {"mk", 0x042F},    {"mk_MK", 0x042F},
    {"sq", 0x041C},    {"sq_AL", 0x041C}, {"et", 0x0425},    {"et_EE", 0x0425}, {"lv", 0x0426},
    {"lv_LV", 0x0426}, {"lt", 0x0427},    {"lt_LT", 0x0427}, {"ca", 0x0403},    {"ca_ES", 0x0403},
    {"eu", 0x042D},    {"eu_ES", 0x042D}, {"gl", 0x0456},    {"gl_ES", 0x0456}, {"ga", 0x083C},
    {"ga_IE", 0x083C}, {"cy", 0x0452},    {"cy_GB", 0x0452}, {"af", 0x0436},    {"af_ZA", 0x0436},
    {"th", 0x041E},    {"th_TH", 0x041E}, {"vi", 0x042A},    {"vi_VN", 0x042A}, {"id", 0x0421},
    {"id_ID", 0x0421}, {"ms", 0x043E},    {"ms_MY", 0x043E}, {"hi", 0x0439},    {"hi_IN", 0x0439},
    {"fa", 0x0429},    {"fa_IR", 0x0429},
};

// Compares whole strings in table order, so the first of two equal entries would win. The result
// points into the static table and stays valid; null means no entry.
const LocaleCode* Find(std::string_view locale) {
    const auto* found = std::find_if(std::begin(kLocaleCodes), std::end(kLocaleCodes),
                                     [locale](const LocaleCode& entry) { return locale == entry.locale; });
    return found == std::end(kLocaleCodes) ? nullptr : found;
}

}  // namespace

std::uint16_t LanguageCodeOfLocale(std::string_view localeName) {
    // Cuts at the first dot or at sign: "de_AT.UTF-8@euro" becomes "de_AT". With neither,
    // find_first_of gives npos and the whole name is kept.
    std::string name(localeName.substr(0, localeName.find_first_of(".@")));
    if (name.empty() || name == "C" || name == "POSIX") return kLanguageCodeEnglishUS;

    const std::size_t separator = name.find_first_of("_-");
    const std::size_t languageLength = separator == std::string::npos ? name.size() : separator;
    // Rewrites the name in place, the separator's position dividing the two cases: "DE-at" has
    // languageLength 2 and becomes "de_AT".
    for (std::size_t i = 0; i < name.size(); ++i) {
        // std::tolower and std::toupper are undefined for negative values other than EOF, which a
        // signed char could give.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i < languageLength) {
            name[i] = static_cast<char>(std::tolower(c));
        } else if (i == languageLength) {
            name[i] = '_';
        } else {
            name[i] = static_cast<char>(std::toupper(c));
        }
    }
    // The full name goes first, because a territory's code can differ from its language's: "de_AT"
    // gives 0x0C07, while "de_BE" has no entry and falls back to "de", 0x0407.
    if (const LocaleCode* exact = Find(name)) return exact->code;
    if (const LocaleCode* language = Find(std::string_view(name).substr(0, languageLength)))
        return language->code;
    return kLanguageCodeUnknown;
}

std::uint16_t SystemLanguageCode() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first non-empty variable settles the answer, even when its language is unknown:
        // LC_ALL=xx with LANG=de_DE gives kLanguageCodeUnknown, not German.
        if (value && *value) return LanguageCodeOfLocale(value);
    }
    return kLanguageCodeEnglishUS;
}

}  // namespace platform
