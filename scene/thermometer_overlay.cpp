#include "scene/thermometer_overlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "scene/glyph_atlas.h"
#include "settings/settings_catalogue.h"
#include "weather/display_text.h"

namespace {

// The opaque box a text is drawn on, centred: the text's advance wide, one cell high, its top at `top` and
// its middle at `centreX`.
QRect TextBox(const QFontMetrics& metrics, const QString& text, int centreX, int top) {
    const int width = metrics.horizontalAdvance(text);
    // A null box adds nothing to the extent and is skipped when drawing.
    if (width <= 0) return {};
    return QRect(centreX - width / 2, top, width, metrics.ascent() + metrics.descent());
}

// The same box from the atlas: no font is loaded.
QRect TextBox(const CGlyphAtlas& atlas, const QString& text, int centreX, int top) {
    const int width = atlas.Advance(text);
    if (width <= 0) return {};
    return QRect(centreX - width / 2, top, width, atlas.Ascent() + atlas.Descent());
}

}  // namespace

CThermometerOverlay::CThermometerOverlay() {
    RegularFont().SetHeight(kFontCellHeight);
}

void CThermometerOverlay::SetUseGlyphAtlas(bool use) {
    useAtlas_ = use;
    layout_.fontRevision = -1;
}

// Skips leading blanks, takes one optional sign and stops at the first non-digit: " -12.7" gives
// -12, and a text without digits gives 0.
int CThermometerOverlay::ParseTemperature(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at every digit keeps long input from overflowing; the extra 1 lets INT_MIN
        // through once the sign is applied.
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void CThermometerOverlay::SetTemperature(std::string_view valueText) {
    valueText_ = std::string(valueText);
    valueDisplay_ = DataTextToQString(valueText_);
    temperature_ = ParseTemperature(valueText_);
    hasTemperature_ = true;
    celsius_ = settings::ReadFlag(settings::kCelsius);
    unitText_ = celsius_ ? QStringLiteral("\u00B0C") : QStringLiteral("\u00B0F");
    ComputeBarHeight();
}

int CThermometerOverlay::ComputeBarHeight() {
    if (!hasTemperature_) {
        barHeight_ = 0;
        layout_.fontRevision = -1;
        return barHeight_;
    }
    double t = temperature_;
    // 50 °F becomes 10 °C, and (10 + 40) * 0.7625 = 38.125 is cut to 38 before any cap applies.
    if (!celsius_) t = (t - 32) * 0.5555555555555556;
    // Below -40 degrees the bar stays empty; it used to take the absolute value and grow again.
    double v = (t + 40) * 0.7625;
    if (v < 0) v = 0;
    if (v >= kMaxBarHeight) v = kMaxBarHeight;
    barHeight_ = static_cast<int>(v);
    // Forces CurrentLayout to measure again, since new texts or a new bar height leave the font
    // revision unchanged.
    layout_.fontRevision = -1;
    return barHeight_;
}

const CThermometerOverlay::Layout& CThermometerOverlay::CurrentLayout() const {
    if (layout_.fontRevision == RegularFont().Revision()) return layout_;
    const CGlyphAtlas* atlas = useAtlas_ ? CGlyphAtlas::Thermometer() : nullptr;
    layout_.fromAtlas = atlas && atlas->MadeFrom(RegularFont().LogFont()) && atlas->Covers(unitText_) &&
                        atlas->Covers(valueDisplay_);
    layout_.bar = barHeight_ > 0 ? QRect(kBarLeft, kBarBottom - barHeight_, 2, barHeight_) : QRect();
    if (layout_.fromAtlas) {
        layout_.unitBox = TextBox(*atlas, unitText_, kTextCentreX, kUnitTop);
        layout_.valueBox = TextBox(*atlas, valueDisplay_, kTextCentreX, kValueTop);
        layout_.unitImage = atlas->Render(unitText_);
        layout_.valueImage = atlas->Render(valueDisplay_);
        layout_.ascent = atlas->Ascent();
        layout_.fontRevision = RegularFont().Revision();
    } else {
        const QFontMetrics metrics(RegularFont().Font());
        layout_.unitBox = TextBox(metrics, unitText_, kTextCentreX, kUnitTop);
        layout_.valueBox = TextBox(metrics, valueDisplay_, kTextCentreX, kValueTop);
        layout_.unitImage = layout_.valueImage = QImage();
        layout_.ascent = metrics.ascent();
        layout_.fontRevision = RegularFont().Revision();
    }
    return layout_;
}

QRect CThermometerOverlay::Extent() const {
    const Layout& layout = CurrentLayout();
    return layout.unitBox | layout.valueBox | layout.bar;
}

bool CThermometerOverlay::DrawThermometer(QPainter& painter) const {
    const Layout& layout = CurrentLayout();
    painter.save();
    if (layout.fromAtlas) {
        // The boxes come whole, texts included.
        if (!layout.unitBox.isEmpty()) painter.drawImage(layout.unitBox.topLeft(), layout.unitImage);
        if (!layout.valueBox.isEmpty()) painter.drawImage(layout.valueBox.topLeft(), layout.valueImage);
        if (!layout.bar.isEmpty()) painter.fillRect(layout.bar, kBarColour);
        painter.restore();
        return true;
    }
    painter.setFont(RegularFont().Font());
    painter.setPen(Qt::black);
    const struct {
        const QRect& box;
        const QString& text;
    } texts[] = {{layout.unitBox, unitText_}, {layout.valueBox, valueDisplay_}};
    // Each text is kept inside its box: then the thermometer's pixels do not depend on what lies beneath,
    // and drawing it again over itself changes nothing.
    for (const auto& text : texts) {
        if (text.box.isEmpty()) continue;
        painter.fillRect(text.box, kBoxColour);
        painter.save();
        painter.setClipRect(text.box, Qt::IntersectClip);
        painter.drawText(QPoint(text.box.left(), text.box.top() + layout.ascent), text.text);
        painter.restore();
    }
    if (!layout.bar.isEmpty()) painter.fillRect(layout.bar, kBarColour);
    painter.restore();
    return true;
}
