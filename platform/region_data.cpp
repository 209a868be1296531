#include "platform/region_data.h"

#include <QRect>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

std::int32_t ReadInt32(const char* p) {
    std::uint32_t v = static_cast<std::uint8_t>(p[0]) |
                      (static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[1])) << 8) |
                      (static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[2])) << 16) |
                      (static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[3])) << 24);
    std::int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

void AppendInt32(QByteArray& out, std::int32_t value) {
    std::uint32_t v;
    std::memcpy(&v, &value, sizeof v);
    const char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    out.append(bytes, 4);
}

RegionRect ReadRect(const char* p) {
    return {ReadInt32(p), ReadInt32(p + 4), ReadInt32(p + 8), ReadInt32(p + 12)};
}

void AppendRect(QByteArray& out, const RegionRect& r) {
    AppendInt32(out, r.left);
    AppendInt32(out, r.top);
    AppendInt32(out, r.right);
    AppendInt32(out, r.bottom);
}

// Lets a failed check record its reason and return nullopt in one statement.
std::optional<RegionData> Refuse(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// Window coordinates are far below this; the limit keeps every width and edge inside int arithmetic.
constexpr std::int32_t kCoordinateLimit = 1 << 24;

bool InRange(const RegionRect& r) {
    for (std::int32_t v : {r.left, r.top, r.right, r.bottom}) {
        if (v < -kCoordinateLimit || v > kCoordinateLimit) return false;
    }
    return true;
}

}  // namespace

std::optional<RegionData> ParseRegionData(const QByteArray& bytes, std::string* error) {
    // Has to come first, as the header reads below reach up to byte 31.
    if (bytes.size() < kRegionHeaderSize) return Refuse(error, "shorter than the region header");
    const char* p = bytes.constData();
    if (ReadInt32(p) != kRegionHeaderSize) return Refuse(error, "header size is not 32");
    if (ReadInt32(p + 4) != 1) return Refuse(error, "kind is not a rectangle list");
    const std::int32_t count = ReadInt32(p + 8);
    if (count < 0) return Refuse(error, "negative rectangle count");
    // The product is taken in 64 bits because a large count times 16 does not fit in an int. A
    // count of 2 requires 32 + 32 = 64 bytes. Matching this against the real size also keeps the
    // reserve below in proportion to the input.
    const qint64 expected = kRegionHeaderSize + static_cast<qint64>(count) * kRegionRectSize;
    if (expected != bytes.size()) return Refuse(error, "size does not match the rectangle count");

    RegionData data;
    data.bounds = ReadRect(p + 16);
    data.rects.reserve(static_cast<size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const RegionRect r = ReadRect(p + kRegionHeaderSize + static_cast<qint64>(i) * kRegionRectSize);
        if (r.left >= r.right || r.top >= r.bottom) return Refuse(error, "empty or inverted rectangle");
        if (!InRange(r)) return Refuse(error, "rectangle outside the coordinate range");
        data.rects.push_back(r);
    }
    return data;
}

// QRegion::setRects takes rectangles only in its own canonical form: y-x sorted bands of equal height,
// not overlapping and not touching side by side. Anything else is combined rectangle by rectangle.
bool IsCanonicalBanding(const std::vector<QRect>& rects) {
    for (size_t i = 1; i < rects.size(); ++i) {
        const QRect& a = rects[i - 1];
        const QRect& b = rects[i];
        if (b.top() == a.top()) {
            // Rectangles with the same top form one band, so they need the same bottom and a gap
            // between them. If a covers x 0 to 9, a b starting at 10 touches it and is refused,
            // while 11 passes.
            if (b.bottom() != a.bottom() || b.left() <= a.right() + 1) return false;
        } else if (b.top() <= a.bottom()) {
            // A new band must start below the previous one: after a bottom row of 4, a top of 5 is
            // accepted and 4 is not.
            return false;
        }
    }
    return true;
}

QRegion ToQRegion(const RegionData& data) {
    std::vector<QRect> rects;
    rects.reserve(data.rects.size());
    for (const RegionRect& r : data.rects) {
        // Widths computed in 64 bits: a hostile rectangle must not overflow.
        const qint64 w = static_cast<qint64>(r.right) - r.left, h = static_cast<qint64>(r.bottom) - r.top;
        // RegionData can be filled without the parser, so empty and inverted rectangles are
        // dropped here: left 10 and right 10 give width 0.
        if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) continue;
        rects.emplace_back(r.left, r.top, static_cast<int>(w), static_cast<int>(h));
    }
    QRegion region;
    // An empty list counts as canonical and yields an empty region.
    if (IsCanonicalBanding(rects)) {
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    } else {
        // Union copes with overlaps and with any order, at the price of rebuilding the region at
        // each step.
        for (const QRect& r : rects) region += r;
    }
    return region;
}

RegionData FromQRegion(const QRegion& region) {
    RegionData data;
    for (const QRect& r : region) {
        // Left plus width gives the exclusive edge: for x 10 and width 5, right() is 14 but 15 is
        // stored.
        data.rects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    const QRect b = region.boundingRect();
    // An empty region leaves the bounds at their zero defaults.
    if (!b.isEmpty()) data.bounds = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return data;
}

QByteArray WriteRegionData(const RegionData& data) {
    QByteArray out;
    const auto n = static_cast<std::int32_t>(data.rects.size());
    out.reserve(kRegionHeaderSize + n * kRegionRectSize);
    AppendInt32(out, kRegionHeaderSize);
    AppendInt32(out, 1);
    AppendInt32(out, n);
    // One rectangle more than the list holds: for n = 2 the hint is 48, although the rectangles
    // take 32 bytes.
    AppendInt32(out, (n + 1) * kRegionRectSize);
    AppendRect(out, data.bounds);
    for (const RegionRect& r : data.rects) AppendRect(out, r);
    return out;
}

}  // namespace platform
