#include "dataserver/data_text_encoding.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace dataserver {
namespace {

// Unicode of the Windows-1252 bytes 0x80 ... 0x9F; 0 where the code page leaves the byte undefined.
constexpr std::array<char32_t, 32> kHighControlBlock = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Latin Extended-A (U+0100 ... U+017F) by its nearest Windows-1252 spelling; nullptr where the code page has
// the letter itself (Œ œ Ž ž). Š, š and Ÿ are in the code page, but on the bytes the program converts.
// clang-format off
constexpr std::array<const char*, 128> kLatinExtendedA = {
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",            // 0100
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",            // 0110
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",            // 0120
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",          // 0130
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "'n", "N", "n", "O", "o", "O", "o",           // 0140
    "\xD6", "\xF6", nullptr, nullptr, "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",  // 0150
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",            // 0160
    "\xDC", "\xFC", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", nullptr, nullptr, "s",  // 0170
};
// clang-format on

// Further characters that are written as other text: the ones on converted bytes, and the Romanian letters
// with a comma below (their cedilla twins are in the table above).
struct Transliteration {
    char32_t character;
    const char* text;
};
constexpr Transliteration kFurther[] = {
    {0x20AC, "EUR"}, {0x2026, "..."}, {0x2020, "+"}, {0x00A7, "S"},
    {0x0218, "S"},   {0x0219, "s"},   {0x021A, "T"}, {0x021B, "t"},
};

// The Windows-1252 byte of `c`, or -1 when the code page has none.
int Windows1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (std::size_t i = 0; i < kHighControlBlock.size(); ++i) {
        if (kHighControlBlock[i] != 0 && kHighControlBlock[i] == c) return static_cast<int>(0x80 + i);
    }
    return -1;
}

const char* TransliterationOf(char32_t c) {
    if (c >= 0x100 && c < 0x180) return kLatinExtendedA[c - 0x100];
    for (const Transliteration& t : kFurther) {
        if (t.character == c) return t.text;
    }
    return nullptr;
}

std::string Describe(std::int32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

}  // namespace

std::int32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    int length = 0;
    std::int32_t value = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return -1;
    }
    if (pos + length > s.size()) return -1;
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[pos + k]);
        if ((next & 0xC0) != 0x80) return -1;
        value = (value << 6) | (next & 0x3F);
    }
    constexpr std::int32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
    pos += length;
    return value;
}

bool IsProgramConvertedByte(unsigned char byte) {
    switch (byte) {
        case 0x80:
        case 0x8A:
        case 0x85:
        case 0x9A:
        case 0x86:
        case 0x9F:
        case 0xA7:
            return true;
        default:
            return false;
    }
}

bool EncodeDataText(std::string_view utf8, std::string& out, std::string& error) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const std::int32_t c = NextCodePoint(utf8, pos);
        if (c < 0) {
            error = "invalid UTF-8 at byte " + std::to_string(start) + " of \"" + std::string(utf8) + "\"";
            return false;
        }
        const int byte = Windows1252Byte(static_cast<char32_t>(c));
        if (byte >= 0 && !IsProgramConvertedByte(static_cast<unsigned char>(byte))) {
            out += static_cast<char>(byte);
            continue;
        }
        if (const char* text = TransliterationOf(static_cast<char32_t>(c))) {
            out += text;
            continue;
        }
        error = "no Windows-1252 spelling for " + Describe(c) + " in \"" + std::string(utf8) + "\"";
        return false;
    }
    return true;
}

}  // namespace dataserver
