// Window outlines in the region-data layout the program's region resources use (little-endian):
// a 32-byte header (header size 32, kind 1, rectangle count n, size hint, bounding rectangle) followed by
// n rectangles (left, top, right, bottom; right and bottom exclusive), 32 + 16 n bytes in all. Reading
// validates every field and never reads past the buffer; writing produces horizontal bands sorted top to
// bottom and left to right. Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QRegion>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A rectangle with exclusive right and bottom edges, as stored.
struct RegionRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const RegionRect&, const RegionRect&) = default;
};

struct RegionData {
    RegionRect bounds;
    std::vector<RegionRect> rects;
};

inline constexpr int kRegionHeaderSize = 32;
inline constexpr int kRegionRectSize = 16;

/// Parses region bytes. Refused (nullopt, with the reason in `*error` when given): a buffer shorter than
/// the header, a header size other than 32, a kind other than 1, a negative count, a size other than
/// 32 + 16 n, a rectangle that is empty or inverted, or a coordinate beyond +-2^24.
std::optional<RegionData> ParseRegionData(const QByteArray& bytes, std::string* error = nullptr);

/// The region the rectangles cover.
QRegion ToQRegion(const RegionData& data);

/// The banded rectangles of a region (Qt keeps regions as sorted y-x bands) with its bounding rectangle.
RegionData FromQRegion(const QRegion& region);

/// The bytes of `data`: header, then the rectangles as given. The size hint is 16 (n + 1), which is
/// larger than the rectangles take, as the format expects; readers ignore it.
QByteArray WriteRegionData(const RegionData& data);

}  // namespace platform
