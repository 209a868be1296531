#include "tools/artgen/regions.h"

#include <QPainter>

#include "platform/region_data.h"
#include "tools/artgen/layout.h"

namespace artgen {

QImage CoverageOf(const QPainterPath& outline) {
    QImage coverage(layout::kWidth, layout::kHeight, QImage::Format_Grayscale8);
    coverage.fill(0);
    QPainter p(&coverage);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(outline);
    p.end();
    return coverage;
}

QRegion RegionOf(const QPainterPath& outline) {
    const QImage coverage = CoverageOf(outline);
    QRegion region;
    // Row by row, runs of covered pixels; QRegion merges equal neighbouring rows into bands.
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar* row = coverage.constScanLine(y);
        QRegion line;
        // Each pass skips a gap and then measures a run: covered pixels 3 to 6 give start 3, x 7
        // and a width of 4.
        int x = 0;
        while (x < coverage.width()) {
            while (x < coverage.width() && row[x] < 128) ++x;
            const int start = x;
            while (x < coverage.width() && row[x] >= 128) ++x;
            // A row that ends in a gap leaves x equal to start, and no empty rectangle is added.
            if (x > start) line += QRect(start, y, x - start, 1);
        }
        region += line;
    }
    return region;
}

QByteArray RegionBytes(const QRegion& region) {
    return platform::WriteRegionData(platform::FromQRegion(region));
}

}  // namespace artgen
