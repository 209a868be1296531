// A few glyphs drawn once at build time (tools/glyphatlas) with the thermometer's font on its box colour,
// so that the thermometer can show its reading without the font stack: a frog nobody hovers never loads
// the font configuration, the font files or the shaper. The atlas holds the glyphs' pixels, advances,
// pair kerning and the font's ascent and descent; it stands in only for the font it was made from and for
// texts whose every character it has. Made once; reads are safe on any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "scene/overlay_font.h"

class CGlyphAtlas {
public:
    /// Positions and advances are in 1/64 pixel, as Qt's text layout has them; a glyph looks different at
    /// different fractions of a pixel, so the atlas holds it as drawn at each fraction (most of them alike).
    static constexpr int kSubpixels = 64;
    /// One way a glyph is drawn: Ascent() + Descent() rows of pixels, beginning `left` pixels right of the
    /// whole pixel of the pen position (negative: to its left). No pixels: a blank.
    struct Drawing {
        int left = 0;
        QImage pixels;  // Format_RGB32, drawn black on Background()
    };
    struct Glyph {
        int advance = 0;  // 1/64 pixel
        std::vector<Drawing> drawings;
        std::array<quint8, kSubpixels> drawingAt{};  // the drawing at each fraction of the pen position
    };

    /// The atlas in the program's resources (":/res/glyphs/thermometer"), read once; null when the program
    /// has none or it cannot be read.
    static const CGlyphAtlas* Thermometer();

    /// Reads atlas bytes (Serialize's); nullopt when they are not an atlas.
    static std::optional<CGlyphAtlas> Parse(const QByteArray& bytes);
    /// The atlas as bytes (for the build tool).
    QByteArray Serialize() const;

    /// Whether the atlas was made from the font `logFont` describes.
    bool MadeFrom(const OverlayLogFont& logFont) const;
    /// Whether the atlas has every character of `text` (an empty text too).
    bool Covers(const QString& text) const;
    /// The text's advance in whole pixels, as QFontMetrics::horizontalAdvance gives it for the font.
    int Advance(const QString& text) const;
    /// The text drawn from the pen position 0 on a box of Advance(text) x (ascent + descent) pixels filled
    /// with Background(), as QPainter::drawText clipped to that box draws it. Covers(text) must hold.
    QImage Render(const QString& text) const;

    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    QRgb Background() const { return background_; }

    // Filled by the build tool.
    void SetFont(const OverlayLogFont& logFont, int ascent, int descent, QRgb background);
    void AddGlyph(QChar c, Glyph glyph) { glyphs_[c.unicode()] = std::move(glyph); }
    /// `delta` in 1/64 pixel.
    void AddKerning(QChar first, QChar second, int delta) {
        kerning_[{first.unicode(), second.unicode()}] = delta;
    }

private:
    /// The pen position (1/64 pixel) of each character and, last, of the text's end.
    std::vector<int> PenPositions(const QString& text) const;

    QString face_;
    int weight_ = 0;
    int height_ = 0;
    int ascent_ = 0;
    int descent_ = 0;
    QRgb background_ = 0;
    std::map<char16_t, Glyph> glyphs_;
    std::map<std::pair<char16_t, char16_t>, int> kerning_;
};
