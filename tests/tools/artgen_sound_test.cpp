// Sound 306, the croak: a valid WAVE file of 8-bit mono PCM that is short and not silent.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdint>

#include "platform/resources.h"

namespace {

std::uint32_t U32(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint32_t>(static_cast<uchar>(b[at])) |
           static_cast<std::uint32_t>(static_cast<uchar>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<uchar>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<uchar>(b[at + 3])) << 24;
}
std::uint16_t U16(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<uchar>(b[at]) | static_cast<uchar>(b[at + 1]) << 8);
}

TEST(ArtgenSound, CroakIsEightBitMonoPcmWave) {
    const auto wave = platform::FindResource(platform::ResourceKind::Sound, 306);
    ASSERT_TRUE(wave.has_value());
    const QByteArray& b = *wave;
    ASSERT_GE(b.size(), 44);
    EXPECT_EQ(b.left(4), QByteArray("RIFF"));
    EXPECT_EQ(U32(b, 4), static_cast<std::uint32_t>(b.size() - 8));
    EXPECT_EQ(b.mid(8, 4), QByteArray("WAVE"));

    // Walk the chunks: fmt first, then data.
    qsizetype at = 12;
    std::uint32_t rate = 0;
    QByteArray samples;
    bool haveFormat = false;
    while (at + 8 <= b.size()) {
        const QByteArray id = b.mid(at, 4);
        const std::uint32_t size = U32(b, at + 4);
        ASSERT_LE(at + 8 + static_cast<qsizetype>(size), b.size()) << id.constData();
        if (id == "fmt ") {
            ASSERT_GE(size, 16u);
            EXPECT_EQ(U16(b, at + 8), 1) << "PCM";
            EXPECT_EQ(U16(b, at + 10), 1) << "mono";
            rate = U32(b, at + 12);
            EXPECT_EQ(U32(b, at + 16), rate) << "bytes per second";
            EXPECT_EQ(U16(b, at + 20), 1) << "block align";
            EXPECT_EQ(U16(b, at + 22), 8) << "bits per sample";
            haveFormat = true;
        } else if (id == "data") {
            EXPECT_TRUE(haveFormat) << "data before fmt";
            samples = b.mid(at + 8, size);
        }
        at += 8 + size + (size & 1);
    }
    ASSERT_TRUE(haveFormat);
    ASSERT_GE(rate, 8000u);
    ASSERT_FALSE(samples.isEmpty());
    // Shorter than the croaking frame (500 ms), long enough to be heard.
    const double seconds = static_cast<double>(samples.size()) / rate;
    EXPECT_GT(seconds, 0.15);
    EXPECT_LE(seconds, 0.5);
    // Audible, and starting and ending near the middle (128) so it does not click.
    int peak = 0;
    for (char c : samples) peak = std::max(peak, std::abs(static_cast<uchar>(c) - 128));
    EXPECT_GE(peak, 60);
    EXPECT_LE(std::abs(static_cast<uchar>(samples.front()) - 128), 3);
    EXPECT_LE(std::abs(static_cast<uchar>(samples.back()) - 128), 3);
}

}  // namespace
