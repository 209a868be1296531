// Window outlines from shapes: an outline path is rasterised with antialiasing and every pixel at least half
// covered belongs to the region, which is then written in the region-data layout the window reads
// (platform/region_data.h). Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QRegion>

namespace artgen {

/// The coverage of the outline, one byte per pixel (0 ... 255), for a picture of the window's size.
QImage CoverageOf(const QPainterPath& outline);

/// The pixels at least half covered, as y-x banded rectangles.
QRegion RegionOf(const QPainterPath& outline);

/// The region-data bytes of a region (32 + 16 n bytes).
QByteArray RegionBytes(const QRegion& region);

}  // namespace artgen
