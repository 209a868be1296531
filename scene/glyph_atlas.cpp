#include "scene/glyph_atlas.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

#include "platform/resources.h"

namespace {

constexpr quint32 kMagic = 0x504c4741;  // "PLGA"
constexpr quint32 kVersion = 2;
constexpr int kMaxCell = 64;  // a glyph cell larger than this is no thermometer glyph

}  // namespace

const CGlyphAtlas* CGlyphAtlas::Thermometer() {
    static const std::optional<CGlyphAtlas> atlas = [] {
        const auto bytes =
            platform::FindResource(platform::ResourceKind::Glyphs, QStringLiteral("thermometer"));
        return bytes ? Parse(*bytes) : std::nullopt;
    }();
    return atlas ? &*atlas : nullptr;
}

void CGlyphAtlas::SetFont(const OverlayLogFont& logFont, int ascent, int descent, QRgb background) {
    face_ = logFont.faceName;
    weight_ = logFont.weight;
    height_ = logFont.height;
    ascent_ = ascent;
    descent_ = descent;
    background_ = background;
}

bool CGlyphAtlas::MadeFrom(const OverlayLogFont& logFont) const {
    return logFont.faceName == face_ && logFont.weight == weight_ && logFont.height == height_ &&
           !logFont.italic && !logFont.underline && !logFont.strikeOut;
}

bool CGlyphAtlas::Covers(const QString& text) const {
    return std::all_of(text.begin(), text.end(), [this](QChar c) { return glyphs_.contains(c.unicode()); });
}

std::vector<int> CGlyphAtlas::PenPositions(const QString& text) const {
    std::vector<int> pens;
    pens.reserve(static_cast<size_t>(text.size()) + 1);
    int pen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0) {
            const auto kern = kerning_.find({text[i - 1].unicode(), text[i].unicode()});
            if (kern != kerning_.end()) pen += kern->second;
        }
        pens.push_back(pen);
        pen += glyphs_.at(text[i].unicode()).advance;
    }
    pens.push_back(pen);
    return pens;
}

int CGlyphAtlas::Advance(const QString& text) const {
    return (PenPositions(text).back() + kSubpixels / 2) / kSubpixels;
}

QImage CGlyphAtlas::Render(const QString& text) const {
    const std::vector<int> pens = PenPositions(text);
    const int width = (pens.back() + kSubpixels / 2) / kSubpixels;
    if (width <= 0) return {};
    QImage box(width, ascent_ + descent_, QImage::Format_RGB32);
    box.fill(background_);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Glyph& glyph = glyphs_.at(text[i].unicode());
        const int pen = pens[static_cast<size_t>(i)];
        const Drawing& drawing = glyph.drawings[glyph.drawingAt[static_cast<size_t>(pen % kSubpixels)]];
        if (drawing.pixels.isNull()) continue;  // a blank
        const int origin = pen / kSubpixels + drawing.left;
        // Black ink on one background: where two glyphs' cells meet, the darker pixel is the ink.
        for (int y = 0; y < box.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(drawing.pixels.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(box.scanLine(y));
            for (int x = 0; x < drawing.pixels.width(); ++x) {
                const int at = origin + x;
                if (at < 0 || at >= width) continue;
                const QRgb a = to[at];
                const QRgb b = from[x];
                to[at] = qRgb(std::min(qRed(a), qRed(b)), std::min(qGreen(a), qGreen(b)),
                              std::min(qBlue(a), qBlue(b)));
            }
        }
    }
    return box;
}

QByteArray CGlyphAtlas::Serialize() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kVersion << face_ << qint32(weight_) << qint32(height_) << qint32(ascent_)
        << qint32(descent_) << quint32(background_) << quint32(glyphs_.size());
    for (const auto& [code, glyph] : glyphs_) {
        out << quint16(code) << qint32(glyph.advance) << quint32(glyph.drawings.size());
        for (const Drawing& drawing : glyph.drawings) {
            out << qint32(drawing.left) << qint32(drawing.pixels.width());
            for (int y = 0; y < drawing.pixels.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(drawing.pixels.constScanLine(y));
                for (int x = 0; x < drawing.pixels.width(); ++x) out << quint32(row[x]);
            }
        }
        for (const quint8 at : glyph.drawingAt) out << at;
    }
    out << quint32(kerning_.size());
    for (const auto& [pair, delta] : kerning_)
        out << quint16(pair.first) << quint16(pair.second) << qint32(delta);
    return bytes;
}

std::optional<CGlyphAtlas> CGlyphAtlas::Parse(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0, background = 0, count = 0;
    qint32 weight = 0, height = 0, ascent = 0, descent = 0;
    CGlyphAtlas atlas;
    in >> magic >> version >> atlas.face_ >> weight >> height >> ascent >> descent >> background >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || ascent < 0 ||
        descent < 0 || ascent + descent > kMaxCell || ascent + descent == 0 || count > 1024) {
        return std::nullopt;
    }
    atlas.weight_ = weight;
    atlas.height_ = height;
    atlas.ascent_ = ascent;
    atlas.descent_ = descent;
    atlas.background_ = background;
    for (quint32 i = 0; i < count; ++i) {
        quint16 code = 0;
        qint32 advance = 0;
        quint32 drawings = 0;
        in >> code >> advance >> drawings;
        if (in.status() != QDataStream::Ok || advance < 0 || advance > kMaxCell * kSubpixels ||
            drawings == 0 || drawings > kSubpixels) {
            return std::nullopt;
        }
        Glyph glyph;
        glyph.advance = advance;
        for (quint32 d = 0; d < drawings; ++d) {
            qint32 left = 0, width = 0;
            in >> left >> width;
            if (in.status() != QDataStream::Ok || width < 0 || width > kMaxCell || left < -kMaxCell ||
                left > kMaxCell) {
                return std::nullopt;
            }
            Drawing drawing{left,
                            width > 0 ? QImage(width, ascent + descent, QImage::Format_RGB32) : QImage()};
            for (int y = 0; y < drawing.pixels.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(drawing.pixels.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    quint32 pixel = 0;
                    in >> pixel;
                    row[x] = pixel | 0xff000000u;
                }
            }
            glyph.drawings.push_back(std::move(drawing));
        }
        for (quint8& at : glyph.drawingAt) {
            in >> at;
            if (at >= drawings) return std::nullopt;
        }
        atlas.glyphs_[code] = std::move(glyph);
    }
    quint32 pairs = 0;
    in >> pairs;
    if (pairs > 4096) return std::nullopt;
    for (quint32 i = 0; i < pairs; ++i) {
        quint16 first = 0, second = 0;
        qint32 delta = 0;
        in >> first >> second >> delta;
        if (delta < -kMaxCell * kSubpixels || delta > kMaxCell * kSubpixels) return std::nullopt;
        atlas.kerning_[{first, second}] = delta;
    }
    if (in.status() != QDataStream::Ok) return std::nullopt;
    return atlas;
}
