#include "tools/artgen/resource_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <cstdio>

namespace artgen {
namespace {

// Low byte first, as BMP requires: 24 is stored as 18 00 in hex.
void Append16(QByteArray& out, quint16 v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

void Append32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

QByteArray BmpBytes(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height();
    const int stride = (w * 3 + 3) & ~3;
    const quint32 pixels = static_cast<quint32>(stride * h);
    QByteArray out;
    out.reserve(54 + static_cast<int>(pixels));
    out.append("BM", 2);
    Append32(out, 54 + pixels);  // file size
    Append32(out, 0);            // reserved
    Append32(out, 54);           // offset of the pixels
    Append32(out, 40);           // BITMAPINFOHEADER
    Append32(out, static_cast<quint32>(w));
    Append32(out, static_cast<quint32>(h));  // positive: bottom-up rows
    Append16(out, 1);                        // planes
    Append16(out, 24);                       // bits per pixel
    Append32(out, 0);                        // BI_RGB, uncompressed
    Append32(out, pixels);
    Append32(out, 2835);  // 72 dpi
    Append32(out, 2835);
    Append32(out, 0);  // colours used
    Append32(out, 0);  // colours important
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        QByteArray line;
        line.reserve(stride);
        for (int x = 0; x < w; ++x) {
            line.append(static_cast<char>(qBlue(row[x])));
            line.append(static_cast<char>(qGreen(row[x])));
            line.append(static_cast<char>(qRed(row[x])));
        }
        line.append(QByteArray(stride - line.size(), '\0'));
        out.append(line);
    }
    return out;
}

QByteArray PngBytes(const QImage& image, bool tight) {
    QByteArray out;
    // The buffer writes straight into out, so out must outlive it.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(tight ? 0 : 80);  // for PNG, quality picks the zlib level: 0 packs tightest
    writer.write(image);
    return out;
}

QByteArray QrcText(const std::vector<ResourceEntry>& entries) {
    QByteArray out = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/res\">\n";
    for (const ResourceEntry& e : entries) {
        out += "    <file alias=\"" + e.alias.toUtf8() + "\" compression-algorithm=\"none\">" +
               e.file.toUtf8() + "</file>\n";
    }
    out += "</qresource>\n</RCC>\n";
    return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    // A folder that cannot be made shows up as a failed open below. An existing folder is no
    // error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too. Truncating keeps the tail of a longer earlier file
    // from surviving behind the new bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace artgen
