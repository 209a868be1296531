/*
 * Checks that UTF-8 text is turned into Windows-1252 bytes, with a plain spelling where a letter
 * has no usable byte, and is refused where there is none. Fixed examples show the spellings, and a
 * sweep over a wide range of characters shows that no output holds one of the seven bytes the
 * program converts. Another test pins down those seven, which gives the sweep its meaning, since
 * it relies on the same IsProgramConvertedByte.
 */
#include "dataserver/data_text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace dataserver {
namespace {

// Encodes one code point by its size: the lead byte tells the length, and each following byte
// carries six bits. For U+0142, 0x142 >> 6 is 5 and the low six bits are 2, which gives C5 82.
// Surrogates aren't checked for here, so callers must not pass them.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

struct EncodingCase {
    const char* label;
    const char* utf8;
    const char* expected;
};

// GoogleTest finds this overload by the argument's type and prints the label for a failed case
// instead of the raw bytes of the struct.
void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.label;
}

class DataServerEncodingCase : public testing::TestWithParam<EncodingCase> {};

TEST_P(DataServerEncodingCase, WritesWindows1252OrTransliterates) {
    std::string out;
    std::string error;
    ASSERT_TRUE(EncodeDataText(GetParam().utf8, out, error)) << error;
    EXPECT_EQ(out, GetParam().expected);
}

// The label becomes part of the test's name, so it must be unique here and consist of letters,
// digits and underscores. One character may turn into several bytes, as the euro sign does with
// "EUR", so input and output lengths needn't match.
INSTANTIATE_TEST_SUITE_P(
    Letters, DataServerEncodingCase,
    testing::Values(EncodingCase{"ascii", "Berlin", "Berlin"},
                    // Latin-1 letters keep their one byte, German ones included.
                    EncodingCase{"german", "München Österreich Straße",
                                 "M\xFCnchen \xD6sterreich Stra\xDF"
                                 "e"},
                    EncodingCase{"latin1", "Grønland Tórshavn Genève", "Gr\xF8nland T\xF3rshavn Gen\xE8ve"},
                    // Š, š and Ÿ exist in Windows-1252, but on bytes the program converts.
                    EncodingCase{"s_caron_on_converted_bytes", "Švédsko Košice Ÿ",
                                 "Sv\xE9"
                                 "dsko Kosice Y"},
                    EncodingCase{"polish", "Łódź Gdańsk Wrocław",
                                 "L\xF3"
                                 "dz Gdansk Wroclaw"},
                    EncodingCase{"hungarian", "Győr Nyíregyháza Szűcs",
                                 "Gy\xF6r Ny\xEDregyh\xE1za Sz\xFC"
                                 "cs"},
                    EncodingCase{"czech", "Plzeň České Budějovice", "Plzen Cesk\xE9 Budejovice"},
                    EncodingCase{"romanian", "Timișoara Constanța Iași Brașov",
                                 "Timisoara Constanta Iasi Brasov"},
                    EncodingCase{"turkish_baltic", "İzmir Liepāja Klaipėda", "Izmir Liepaja Klaipeda"},
                    // Windows-1252's own extra letters stay (none is a converted byte).
                    EncodingCase{"cp1252_letters", "Žilina Œuvre", "\x8Eilina \x8Cuvre"},
                    EncodingCase{"symbols_on_converted_bytes", "5 € … † §", "5 EUR ... + S"},
                    EncodingCase{"degree_sign", "t°C",
                                 "t\xB0"
                                 "C"}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.label); });

TEST(DataServerEncoding, NoCharacterEverBecomesAByteTheProgramConverts) {
    // Counts the characters that were accepted. Without it the test would also pass if the encoder
    // refused everything. The bound is 127 + 96 + 128 = 351, and the count must be above it.
    int encoded = 0;
    for (char32_t c = 1; c < 0x3000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string out;
        std::string error;
        // A refused character writes nothing into a file, so it can't break the rule and is
        // skipped.
        if (!EncodeDataText(Utf8(c), out, error)) continue;
        ++encoded;
        for (const char byte : out) {
            EXPECT_FALSE(IsProgramConvertedByte(static_cast<unsigned char>(byte)))
                << "U+" << std::hex << static_cast<unsigned>(c) << " became byte "
                << (static_cast<unsigned>(byte) & 0xFF);
        }
    }
    // ASCII, Latin-1, Windows-1252's extras and all of Latin Extended-A.
    EXPECT_GT(encoded, 0x7F + 0x60 + 0x80);
}

TEST(DataServerEncoding, TheSevenBytesAreExactlyThoseTheProgramConverts) {
    int count = 0;
    for (int byte = 0; byte < 256; ++byte) {
        if (IsProgramConvertedByte(static_cast<unsigned char>(byte))) ++count;
    }
    // A count of seven, together with the seven values checked next, proves that no other byte is
    // converted.
    EXPECT_EQ(count, 7);
    for (const unsigned char byte : {0x80, 0x8A, 0x85, 0x9A, 0x86, 0x9F, 0xA7}) {
        EXPECT_TRUE(IsProgramConvertedByte(byte)) << int(byte);
    }
}

TEST(DataServerEncoding, RefusesWhatCannotBeWritten) {
    // Two kinds of refusal: well-formed text without a Windows-1252 spelling, and bytes that
    // aren't valid UTF-8. C0 AF would decode to 0x2F, which must be written as one byte, ED A0 80
    // would be U+D800, and F4 90 80 80 would be U+110000, one past the last code point.
    const char* const refused[] = {
        "Москва",            // Cyrillic: no Windows-1252 spelling
        "東京",              // CJK
        "\x80",              // a stray continuation byte
        "M\xFCnchen",        // Latin-1, not UTF-8
        "\xC3",              // cut-off sequence
        "\xC0\xAF",          // overlong '/'
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xC2\x81",          // U+0081: undefined in Windows-1252
    };
    for (const char* text : refused) {
        std::string out;
        std::string error;
        EXPECT_FALSE(EncodeDataText(text, out, error)) << text;
        // A refusal must come with a reason, as callers show this text when encoding fails.
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace dataserver
