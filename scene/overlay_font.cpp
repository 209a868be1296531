#include "scene/overlay_font.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace {

// A cell height asks for the character height whose ascent plus descent fill the cell. The ratio between
// the two is a property of the face, so one measurement at a large size gives it.
int PixelSizeForCellHeight(QFont font, int cellHeight) {
    constexpr int kProbe = 100;
    font.setPixelSize(kProbe);
    const QFontMetricsF metrics(font);
    const double cell = metrics.ascent() + metrics.descent();
    if (cell <= 0) return cellHeight;
    return std::max(1, static_cast<int>(std::lround(cellHeight * kProbe / cell)));
}

}  // namespace

COverlayFont::COverlayFont() {
    Changed();
}

QString COverlayFont::SetFaceName(const QString& face) {
    logFont_.faceName = face;
    Changed();
    return logFont_.faceName;
}

int COverlayFont::SetHeight(int height) {
    const int previous = logFont_.height;
    logFont_.height = height;
    Changed();
    return previous;
}

int COverlayFont::SetWeight(int weight) {
    const int previous = logFont_.weight;
    logFont_.weight = weight;
    Changed();
    return previous;
}

bool COverlayFont::SetBold(bool bold) {
    return SetWeight(bold ? 700 : 400) >= 500;
}

void COverlayFont::Changed() {
    fontMade_ = false;
    ++revision_;
}

const QFont& COverlayFont::Font() const {
    if (fontMade_) return font_;
    QFont font(logFont_.faceName);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(logFont_.weight, 1, 1000)));
    font.setItalic(logFont_.italic);
    font.setUnderline(logFont_.underline);
    font.setStrikeOut(logFont_.strikeOut);
    if (logFont_.height < 0) {
        font.setPixelSize(-logFont_.height);
    } else if (logFont_.height > 0) {
        font.setPixelSize(PixelSizeForCellHeight(font, logFont_.height));
    } else {
        font.setPixelSize(12);  // height 0: the default size
    }
    font_ = font;
    fontMade_ = true;
    return font_;
}
