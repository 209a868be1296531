// Turns the sample's UTF-8 texts into the bytes of a data file: Windows-1252, with the letters that code page
// lacks transliterated (Czech š -> s, Polish ł -> l, Hungarian ő -> ö), and never one of the seven bytes that
// the frog program converts from Mac OS Roman on reading, whose characters are transliterated as well. Pure
// functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dataserver {

/// True for the seven bytes the program replaces in every record it reads (0x80, 0x8A, 0x85, 0x9A, 0x86,
/// 0x9F, 0xA7): a data file must not contain them, or its text would change on the way.
bool IsProgramConvertedByte(unsigned char byte);

/// Decodes the UTF-8 sequence at `pos` (which must be inside `s`) and moves `pos` past it; -1 for a
/// malformed, overlong or surrogate sequence (`pos` then stays).
std::int32_t NextCodePoint(std::string_view s, std::size_t& pos);

/// Appends `utf8` to `out` as data-file bytes. False (and `error` says which character, `out` is then
/// unspecified) for invalid UTF-8 or a character that has neither a safe Windows-1252 byte nor a
/// transliteration.
bool EncodeDataText(std::string_view utf8, std::string& out, std::string& error);

}  // namespace dataserver
