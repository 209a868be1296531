// The thermometer drawn over every frame: the unit and the temperature on opaque boxes and a red bar whose
// height follows the temperature from -40 to +40 degrees Celsius. The texts come from the glyph atlas made at
// build time with the regular font (glyph_atlas.h) while that font is unchanged and the atlas has their
// characters, so that showing a reading loads no font; otherwise they are drawn with the font. Owned by
// CSceneStage; user-interface thread (SetTemperature reads the unit setting).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <string>
#include <string_view>

#include "scene/text_overlay.h"

class QPainter;

class CThermometerOverlay : public CTextOverlay {
public:
    static constexpr int kTextCentreX = 164;
    static constexpr int kUnitTop = 143;
    static constexpr int kValueTop = 155;
    static constexpr int kBarLeft = 164;    // the bar is two pixels wide: x 164 and 165
    static constexpr int kBarBottom = 238;  // exclusive: the bar's lowest row is 237
    static constexpr int kMaxBarHeight = 61;
    static inline const QColor kBoxColour{188, 195, 214};
    static inline const QColor kBarColour{193, 2, 26};

    static constexpr int kFontCellHeight = 10;

    /// The regular font gets a cell height of 10 pixels.
    CThermometerOverlay();

    /// Whether the texts may come from the glyph atlas (on by default); off, they are always drawn with the
    /// font (to compare the two).
    void SetUseGlyphAtlas(bool use);
    /// Whether the current texts come from the atlas.
    bool TextsFromAtlas() const { return CurrentLayout().fromAtlas; }

    /// Shows `valueText` (a weather record's temperature text, Windows-1252) in the unit CQuendrikDlg/
    /// bCelsius names now, and computes the bar for it.
    void SetTemperature(std::string_view valueText);
    /// Computes and stores the bar height: 0 before the first temperature, else 0.7625 pixels a degree
    /// Celsius above -40, at most 61, and 0 below -40.
    int ComputeBarHeight();
    /// Draws the unit and value boxes (each text kept inside its box) and the bar. Always true.
    bool DrawThermometer(QPainter& painter) const;
    /// The pixels DrawThermometer writes (the two text boxes and the bar); empty before the first
    /// temperature.
    QRect Extent() const;

    int BarHeight() const { return barHeight_; }
    bool IsCelsius() const { return celsius_; }
    /// The value text read as an integer (its leading sign and digits; 0 without digits).
    int Temperature() const { return temperature_; }
    /// False until the first SetTemperature. Kept apart from the temperature, so that a real -1 degree gets
    /// its bar.
    bool HasTemperature() const { return hasTemperature_; }
    const QString& UnitText() const { return unitText_; }
    const std::string& ValueText() const { return valueText_; }

    /// The integer a temperature text starts with, as atoi reads it (leading blanks, a sign, digits),
    /// held within the range of int.
    static int ParseTemperature(std::string_view text);

private:
    struct Layout {
        int fontRevision = -1;
        QRect unitBox, valueBox, bar;
        int ascent = 0;
        bool fromAtlas = false;
        QImage unitImage, valueImage;  // the boxes with their texts, from the atlas
    };
    const Layout& CurrentLayout() const;

    int barHeight_ = 0;
    bool celsius_ = true;
    int temperature_ = -1;
    bool hasTemperature_ = false;
    bool useAtlas_ = true;
    QString unitText_;
    std::string valueText_;
    QString valueDisplay_;   // valueText_ as Unicode
    mutable Layout layout_;  // measured on first use after a change
};
