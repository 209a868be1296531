// Fuzz target: any bytes as a window-outline region. What parses must obey the size rule, write back to the
// same bytes (but for the size hint the reader ignores), and turn into a QRegion covering exactly its
// rectangles, whatever their order or overlap. Aborts on any disagreement.
#include <QByteArray>
#include <QRect>
#include <QRegion>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/region_data.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No copy: the reader sees exactly the fuzzer's buffer, so an over-read is caught.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::string error;
    const std::optional<platform::RegionData> parsed = platform::ParseRegionData(bytes, &error);
    if (!parsed) {
        Require(!error.empty());
        return 0;
    }
    Require(size == platform::kRegionHeaderSize + platform::kRegionRectSize * parsed->rects.size());

    const QByteArray written = platform::WriteRegionData(*parsed);
    Require(static_cast<std::size_t>(written.size()) == size);
    Require(std::memcmp(written.constData(), data, 12) == 0);
    Require(std::memcmp(written.constData() + 16, data + 16, size - 16) == 0);

    const QRegion region = platform::ToQRegion(*parsed);
    QRegion expected;
    for (const platform::RegionRect& r : parsed->rects)
        expected += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    Require(region.xored(expected).isEmpty());

    const std::optional<platform::RegionData> banded =
        platform::ParseRegionData(platform::WriteRegionData(platform::FromQRegion(region)));
    Require(banded.has_value());
    Require(platform::ToQRegion(*banded) == region);
    return 0;
}
