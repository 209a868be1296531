#include "scene/thermometer_overlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "settings/settings_catalogue.h"
#include "weather/display_text.h"

namespace {

// The opaque box a text is drawn on, centred: the text's advance wide, one cell high, its top at `top` and
// its middle at `centreX`.
QRect TextBox(const QFontMetrics& metrics, const QString& text, int centreX, int top) {
    const int width = metrics.horizontalAdvance(text);
    if (width <= 0) return {};
    return QRect(centreX - width / 2, top, width, metrics.ascent() + metrics.descent());
}

}  // namespace

CThermometerOverlay::CThermometerOverlay() { RegularFont().SetHeight(10); }

int CThermometerOverlay::ParseTemperature(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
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
    if (!celsius_) t = (t - 32) * 0.5555555555555556;
    // Below -40 degrees the bar stays empty; it used to take the absolute value and grow again.
    double v = (t + 40) * 0.7625;
    if (v < 0) v = 0;
    if (v >= kMaxBarHeight) v = kMaxBarHeight;
    barHeight_ = static_cast<int>(v);
    layout_.fontRevision = -1;
    return barHeight_;
}

const CThermometerOverlay::Layout& CThermometerOverlay::CurrentLayout() const {
    if (layout_.fontRevision != RegularFont().Revision()) {
        const QFontMetrics metrics(RegularFont().Font());
        layout_.unitBox = TextBox(metrics, unitText_, kTextCentreX, kUnitTop);
        layout_.valueBox = TextBox(metrics, valueDisplay_, kTextCentreX, kValueTop);
        layout_.bar = barHeight_ > 0 ? QRect(kBarLeft, kBarBottom - barHeight_, 2, barHeight_) : QRect();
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
