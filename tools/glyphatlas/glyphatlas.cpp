// glyphatlas OUTPUT-FOLDER: draws the thermometer's glyphs (digits, signs, the degree sign, C and F) with the
// font the thermometer uses, black on its box colour, and writes them as the glyph atlas the program shows
// its reading with (scene/glyph_atlas.h): OUTPUT-FOLDER/thermometer.glyphs and glyphs.qrc for rcc. Runs at
// build time on the offscreen platform; prints nothing unless it fails.
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>

#include "scene/glyph_atlas.h"
#include "scene/text_overlay.h"
#include "scene/thermometer_overlay.h"

namespace {

// What a reading is made of: "-12", "+3", "21.5", "°C", "°F".
const QString kCharacters = QStringLiteral("0123456789-+.,\u2212 \u00B0CF");
constexpr int kPad = 4;  // room for ink left and right of a glyph's advance

// The glyph drawn as the thermometer draws its texts with its pen at `fraction` / 64 of a pixel, trimmed to
// the columns with ink.
CGlyphAtlas::Drawing DrawGlyph(const QFont& font, QChar c, int fraction, int ascent, int height,
                               QRgb background) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(c) + 2 * kPad, height, QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(kPad + fraction / double(CGlyphAtlas::kSubpixels), ascent), QString(c));
    }
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] | 0xff000000u) != (background | 0xff000000u)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    if (last < first) return {0, QImage()};
    return {first - kPad, image.copy(first, 0, last - first + 1, height)};
}

// The glyph at every fraction of a pixel; equal drawings are kept once.
CGlyphAtlas::Glyph MakeGlyph(const QFont& font, QChar c, int ascent, int height, QRgb background) {
    CGlyphAtlas::Glyph glyph;
    glyph.advance = qRound(QFontMetricsF(font).horizontalAdvance(c) * CGlyphAtlas::kSubpixels);
    for (int fraction = 0; fraction < CGlyphAtlas::kSubpixels; ++fraction) {
        CGlyphAtlas::Drawing drawing = DrawGlyph(font, c, fraction, ascent, height, background);
        size_t index = 0;
        while (index < glyph.drawings.size() && !(glyph.drawings[index].left == drawing.left &&
                                                  glyph.drawings[index].pixels == drawing.pixels)) {
            ++index;
        }
        if (index == glyph.drawings.size()) glyph.drawings.push_back(std::move(drawing));
        glyph.drawingAt[static_cast<size_t>(fraction)] = static_cast<quint8>(index);
    }
    return glyph;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyphatlas OUTPUT-FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A build step says nothing unless it fails (Qt's notes about the build machine's environment are
    // dropped).
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "glyphatlas: %s\n", qPrintable(text));
    });
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);

    // The thermometer's regular font, made as CThermometerOverlay makes it.
    CTextOverlay thermometer;
    thermometer.RegularFont().SetHeight(CThermometerOverlay::kFontCellHeight);
    const QFont& font = thermometer.RegularFont().Font();
    const QFontMetrics metrics(font);
    const int ascent = metrics.ascent();
    const int height = metrics.ascent() + metrics.descent();
    const QRgb background = CThermometerOverlay::kBoxColour.rgb();

    CGlyphAtlas atlas;
    atlas.SetFont(thermometer.RegularFont().LogFont(), metrics.ascent(), metrics.descent(), background);
    for (const QChar c : kCharacters) atlas.AddGlyph(c, MakeGlyph(font, c, ascent, height, background));
    const QFontMetricsF exact(font);
    const auto advance64 = [&](const QString& text) {
        return qRound(exact.horizontalAdvance(text) * CGlyphAtlas::kSubpixels);
    };
    for (const QChar a : kCharacters) {
        for (const QChar b : kCharacters) {
            const int delta = advance64(QString(a) + b) - advance64(a) - advance64(b);
            if (delta != 0) atlas.AddKerning(a, b, delta);
        }
    }

    QSaveFile glyphs(folder + QStringLiteral("/thermometer.glyphs"));
    QSaveFile qrc(folder + QStringLiteral("/glyphs.qrc"));
    const QByteArray list =
        "<RCC>\n  <qresource prefix=\"/res\">\n"
        "    <file alias=\"glyphs/thermometer\" compression-algorithm=\"none\">thermometer.glyphs</file>\n"
        "  </qresource>\n</RCC>\n";
    const bool ok = glyphs.open(QIODevice::WriteOnly) && glyphs.write(atlas.Serialize()) >= 0 &&
                    glyphs.commit() && qrc.open(QIODevice::WriteOnly) && qrc.write(list) == list.size() &&
                    qrc.commit();
    if (!ok) {
        std::fprintf(stderr, "glyphatlas: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
