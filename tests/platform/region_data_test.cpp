#include "platform/region_data.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::RegionData;
using platform::RegionRect;

// The bytes in a heap block of exactly their size (QByteArray keeps a terminator behind its data, which would
// hide a one-byte over-read from AddressSanitizer), parsed without a copy.
std::optional<RegionData> ParseExact(const QByteArray& bytes, std::string* error = nullptr) {
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // An empty input still gets one byte, so the parser receives a real pointer with size 0. The
    // block has to live until the parse returns, because fromRawData only refers to it.
    std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(block.get(), bytes.constData(), size);
    return platform::ParseRegionData(QByteArray::fromRawData(block.get(), bytes.size()), error);
}

void PutInt32(QByteArray& bytes, int offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
}

// Reverses PutInt32. The cast to uint8_t keeps a stored FF at 255, where a signed char would carry
// its sign into the higher bits.
std::int32_t Int32At(const QByteArray& bytes, int offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(bytes[offset + i])} << (8 * i);
    return static_cast<std::int32_t>(v);
}

// Same area, whatever the rectangles it is stored in.
bool SameArea(const QRegion& a, const QRegion& b) {
    return a.xored(b).isEmpty();
}

// Builds the reference area by letting Qt add one rectangle at a time. right and bottom lie just
// past the last pixel, so {5, 5, 20, 10} becomes a QRect 15 wide and 5 high.
QRegion UnionOf(const std::vector<RegionRect>& rects) {
    QRegion region;
    for (const RegionRect& r : rects) region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return region;
}

// Gives 64 bytes: the header, then one rectangle at offset 32 and one at offset 48.
QByteArray TwoRects() {
    return platform::WriteRegionData({{0, 0, 20, 10}, {{0, 0, 10, 5}, {5, 5, 20, 10}}});
}

TEST(RegionDataTest, RegionsSurviveTheRoundTrip) {
    // Qt divides this ring into a full-width band above the hole, two pieces beside it and a band
    // below. That makes four rectangles, so 32 + 16 * 4 = 96 bytes.
    QRegion ring = QRegion(0, 0, 100, 100) - QRegion(30, 30, 40, 40);
    QRegion frogLike = QRegion(40, 0, 100, 20) + QRegion(10, 20, 160, 280) + QRegion(0, 300, 186, 33);
    QRegion apart = QRegion(0, 0, 5, 5) + QRegion(50, 50, 5, 5) + QRegion(-20, -30, 3, 3);
    for (const QRegion& region : {QRegion(), QRegion(3, 4, 5, 6), ring, frogLike, apart}) {
        const RegionData data = platform::FromQRegion(region);
        const QByteArray bytes = platform::WriteRegionData(data);
        // The size rule: a 32-byte header and 16 bytes for each rectangle.
        ASSERT_EQ(bytes.size(), 32 + 16 * static_cast<qsizetype>(data.rects.size()));
        // The first three header fields are the header size, the kind and the number of
        // rectangles.
        EXPECT_EQ(Int32At(bytes, 0), 32);
        EXPECT_EQ(Int32At(bytes, 4), 1);
        EXPECT_EQ(Int32At(bytes, 8), static_cast<std::int32_t>(data.rects.size()));
        const std::optional<RegionData> parsed = ParseExact(bytes);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->rects, data.rects);
        EXPECT_EQ(parsed->bounds, data.bounds);
        EXPECT_EQ(platform::ToQRegion(*parsed), region);
    }
}

TEST(RegionDataTest, BadBuffersAreRefused) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QByteArray good = TwoRects();
    auto with = [&](int offset, std::int32_t value) {
        QByteArray b = good;
        PutInt32(b, offset, value);
        return b;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"shorter than the header", good.left(31)},
        {"header size not 32", with(0, 16)},
        {"kind not a rectangle list", with(4, 2)},
        {"negative count", with(8, -1)},
        {"count too large for the buffer", with(8, 3)},
        {"count too small for the buffer", with(8, 1)},
        {"a count that would overflow 32 bits", with(8, INT32_MAX)},
        {"one byte missing", good.left(good.size() - 1)},
        {"one byte too many", good + QByteArray(1, '\0')},
        {"a rectangle cut short", good.left(32 + 16 + 8)},
        {"an empty rectangle", with(32 + 8, 0)},       // right = left
        {"an inverted rectangle", with(32 + 12, -5)},  // bottom above top
        {"a coordinate beyond the range", with(32 + 8, (1 << 24) + 1)},
        {"a hugely negative coordinate", with(32 + 16, INT32_MIN)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(ParseExact(c.bytes, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(ParseExact(good).has_value());
    EXPECT_TRUE(ParseExact(with(12, 0)).has_value());    // the size hint is not checked
    EXPECT_TRUE(ParseExact(with(16, 999)).has_value());  // nor the bounds
}

TEST(RegionDataTest, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
    const QByteArray good =
        platform::WriteRegionData(platform::FromQRegion(QRegion(0, 0, 100, 100) - QRegion(30, 30, 40, 40)));
    for (qsizetype size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(ParseExact(good.left(size)).has_value()) << size;
    }
}

TEST(RegionDataTest, RectanglesOutsideTheBandedFormAreCombinedOneByOne) {
    // What the region resources hold is Qt's banded form; anything else must still cover the same pixels.
    const std::vector<std::vector<RegionRect>> cases = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}},                    // overlapping
        {{20, 0, 30, 10}, {0, 0, 10, 10}},                   // unsorted within a band
        {{0, 10, 10, 20}, {0, 0, 10, 10}},                   // bands out of order
        {{0, 0, 10, 10}, {10, 0, 20, 10}},                   // touching side by side
        {{0, 0, 10, 10}, {20, 0, 30, 5}},                    // one band, two heights
        {{0, 0, 10, 10}, {0, 0, 10, 10}},                    // the same rectangle twice
        {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 10, 30, 20}},  // canonical
    };
    for (const auto& rects : cases) {
        const RegionData data{{0, 0, 0, 0}, rects};
        const std::optional<RegionData> parsed = ParseExact(platform::WriteRegionData(data));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(SameArea(platform::ToQRegion(*parsed), UnionOf(rects))) << rects.size();
    }

    std::mt19937 random(1234);
    std::uniform_int_distribution<int> coordinate(-50, 250);
    std::uniform_int_distribution<int> count(0, 12);
    for (int round = 0; round < 500; ++round) {
        std::vector<RegionRect> rects;
        for (int n = count(random); n > 0; --n) {
            const int a = coordinate(random), b = coordinate(random), c = coordinate(random),
                      d = coordinate(random);
            if (a == b || c == d) continue;
            rects.push_back({std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)});
        }
        const QRegion region = platform::ToQRegion({{0, 0, 0, 0}, rects});
        ASSERT_TRUE(SameArea(region, UnionOf(rects)));
        // And back: the banded rectangles of any region read as the region.
        const std::optional<RegionData> again =
            ParseExact(platform::WriteRegionData(platform::FromQRegion(region)));
        ASSERT_TRUE(again.has_value());
        ASSERT_EQ(platform::ToQRegion(*again), region);
    }
}

}  // namespace
