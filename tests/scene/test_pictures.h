// Pictures and regions the scene tests make for themselves: solid-colour JPEGs (encoded with Qt's own JPEG
// writer, so the decoder under test reads a foreign encoder's output) and rectangle regions, installed as
// resources for the running test.
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>
#include <vector>

#include "platform/region_data.h"
#include "platform/resources.h"
#include "scene/scene_table_data.h"

namespace scene_test {

inline QByteArray JpegOf(const QImage& image, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

inline QByteArray SolidJpeg(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return JpegOf(image);
}

inline void SetPicture(int id, QSize size, QColor colour) {
    platform::SetResourceForTesting(platform::ResourceKind::Picture, QString::number(id),
                                    SolidJpeg(size, colour));
}

inline void SetRegion(int id, const std::vector<QRect>& rects) {
    QRegion region;
    for (const QRect& r : rects) region += r;
    platform::SetResourceForTesting(platform::ResourceKind::Region, QString::number(id),
                                    platform::WriteRegionData(platform::FromQRegion(region)));
}

/// JPEG keeps a solid colour within a step or two per channel.
inline bool Near(QRgb pixel, QColor expected, int tolerance = 4) {
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

/// The size of picture `id` as the scene table expects it: the full pictures 186 x 330, each cut-out its own.
inline QSize PictureSize(int id) {
    const scene_table::PictureSize size = scene_table::ScenePictureSizeOf(id);
    return QSize(size.width, size.height);
}

/// A colour of its own for every picture id, far enough from its neighbours to tell them apart after JPEG.
inline QColor PictureColour(int id) {
    const int k = id * 37;
    return QColor((k * 5) % 200 + 28, (k * 11) % 200 + 28, (k * 3) % 200 + 28);
}

}  // namespace scene_test
