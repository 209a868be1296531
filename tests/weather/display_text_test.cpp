#include "weather/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DisplayTextTest, Windows1252BytesBecomeTheirCharacters) {
    const struct {
        unsigned char byte;
        char16_t expected;
    } cases[] = {
        {0x00, 0x0000}, {'A', 'A'},     {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x85, 0x2026},
        {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x93, 0x201C}, {0x9D, 0x009D},
        {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xB0, 0x00B0}, {0xC4, 0x00C4}, {0xDF, 0x00DF}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        const QString text = DataTextToQString(std::string(1, static_cast<char>(c.byte)));
        ASSERT_EQ(text.size(), 1) << int(c.byte);
        EXPECT_EQ(text.at(0).unicode(), c.expected) << int(c.byte);
    }
    EXPECT_EQ(DataTextToQString("sonnig 21 \xB0"
                                "C"),
              QString::fromUtf8("sonnig 21 °C"));
    EXPECT_EQ(DataTextToQString("\xD6sterreich"), QString::fromUtf8("Österreich"));
}

TEST(DisplayTextTest, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // This needs a distinct character for every byte, so the unassigned 0x81, 0x8D, 0x8F, 0x90 and
    // 0x9D keep their own number.
    EXPECT_EQ(QStringToDataText(DataTextToQString(all)), all);
}

TEST(DisplayTextTest, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
    EXPECT_EQ(QStringToDataText(QString::fromUtf8("€ Ž ™")), "\x80 \x8E \x99");
    EXPECT_EQ(QStringToDataText(QString::fromUtf8("Ω")), "?");
    EXPECT_EQ(QStringToDataText(QString(QChar(0x0080))), "?");  // byte 0x80 is the euro sign
    // Two UTF-16 units form this one character, yet only one question mark may come out.
    EXPECT_EQ(QStringToDataText(QString::fromUtf8("a\U0001F438b")), "a?b");
    EXPECT_EQ(QStringToDataText(QString(QChar(0xD800)) + "x"), "?x");  // a lone surrogate
    EXPECT_EQ(QStringToDataText(QString()), "");
}

}  // namespace
