// The user's language as a 16-bit language code of the kind the translation table lists (primary language in
// the low ten bits, sub-language above them: 0x0C07 is German as spoken in Austria), derived from the POSIX
// locale of the process. Pure functions of the environment; any thread, as long as nobody changes the
// environment at the same time.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

/// The code of a locale that names no language ("C", "POSIX", unset): English (United States).
inline constexpr std::uint16_t kLanguageCodeEnglishUS = 0x0409;
/// The code of a language this layer does not know ("a locale without a code of its own").
inline constexpr std::uint16_t kLanguageCodeUnknown = 0x1000;

/// The code of the user's locale: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty,
/// read by LanguageCodeOfLocale; kLanguageCodeEnglishUS when none is set.
std::uint16_t SystemLanguageCode();

/// The code of a locale name such as "de_AT", "de_AT.UTF-8@euro" or "de" (codeset and modifier are
/// ignored; "-" may stand for "_"; case does not matter). A language alone, or with a territory the table
/// does not list, gives the language's default code ("de" and "de_BE": 0x0407). "C", "POSIX" and the empty
/// name give kLanguageCodeEnglishUS; an unknown language gives kLanguageCodeUnknown.
std::uint16_t LanguageCodeOfLocale(std::string_view localeName);

}  // namespace platform
