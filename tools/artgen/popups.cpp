#include "tools/artgen/popups.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

#include "tools/artgen/paint_kit.h"
#include "tools/artgen/sky.h"

namespace artgen {
namespace {

enum class Motif { Clouds, Storm, SmallClouds, Fog, Precipitation, Mixed, Sun, CloudOverSun };

Motif MotifOf(int id) {
    switch (id) {
        case 273:
            return Motif::Clouds;
        case 274:
            return Motif::Storm;
        case 275:
            return Motif::SmallClouds;
        case 276:
            return Motif::Fog;
        case 277:
            return Motif::Precipitation;
        case 278:
            return Motif::Mixed;
        case 279:
            return Motif::Sun;
        default:
            return Motif::CloudOverSun;
    }
}

struct Ground {
    QColor top, bottom, frame;
};

Ground GroundOf(Motif m) {
    switch (m) {
        case Motif::Sun:
        case Motif::SmallClouds:
            return {QColor(255, 252, 238), QColor(252, 240, 212), QColor(214, 180, 120)};
        case Motif::CloudOverSun:
            return {QColor(252, 252, 246), QColor(236, 240, 242), QColor(186, 184, 160)};
        case Motif::Fog:
            return {QColor(248, 249, 250), QColor(232, 235, 238), QColor(170, 176, 184)};
        case Motif::Storm:
            return {QColor(246, 246, 252), QColor(226, 228, 240), QColor(150, 150, 184)};
        default:
            return {QColor(248, 251, 255), QColor(228, 236, 246), QColor(150, 172, 200)};
    }
}

void DrawPale(QPainter& p, Motif m) {
    const QColor white(255, 255, 255), cloudLow(206, 216, 230), cloudLine(150, 166, 190);
    const QColor darkTop(206, 210, 226), darkLow(160, 166, 188), darkLine(120, 126, 150);
    auto cloud = [&](std::initializer_list<double> puffs, QRectF body, bool dark = false) {
        DrawCloud(p, MakeCloud(puffs, body), dark ? darkTop : white, dark ? darkLow : cloudLow,
                  dark ? darkLine : cloudLine);
    };
    auto drops = [&](std::initializer_list<double> xy) {
        const double* v = xy.begin();
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            QPainterPath line;
            line.moveTo(v[i], v[i + 1]);
            line.lineTo(v[i] - 2, v[i + 1] + 8);
            StrokeLine(p, line, QColor(96, 150, 214), 1.8);
        }
    };
    // Six-armed flakes in ice blue: a white dot would vanish on the light ground.
    auto flakes = [&](std::initializer_list<double> xy) {
        const double* v = xy.begin();
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            const QPointF c(v[i], v[i + 1]);
            QPainterPath arms;
            for (int k = 0; k < 3; ++k) {
                const double a = qDegreesToRadians(90.0 + 60.0 * k);
                const QPointF d(4.6 * std::cos(a), 4.6 * std::sin(a));
                arms.moveTo(c - d);
                arms.lineTo(c + d);
            }
            StrokeLine(p, arms, QColor(70, 122, 200), 1.5);
            FillOutlined(p, Circle(c, 1.3), Qt::white, QColor(70, 122, 200), 0.8);
        }
    };
    switch (m) {
        case Motif::Sun:
            DrawSun(p, QPointF(184, 36), 17, 29);
            break;
        case Motif::SmallClouds:
            DrawSun(p, QPointF(186, 32), 15, 26);
            cloud({170, 56, 9, 182, 51, 11, 195, 57, 8}, QRectF(162, 53, 40, 11));
            break;
        case Motif::CloudOverSun:
            DrawSun(p, QPointF(178, 30), 14, 23);
            cloud({174, 54, 11, 190, 46, 13, 204, 54, 10}, QRectF(164, 50, 48, 15));
            break;
        case Motif::Clouds:
            cloud({182, 26, 10, 196, 22, 12, 208, 28, 8}, QRectF(174, 25, 40, 12), true);
            cloud({168, 54, 11, 184, 46, 14, 200, 54, 10}, QRectF(158, 50, 52, 16));
            break;
        case Motif::Storm: {
            cloud({172, 34, 12, 188, 26, 15, 204, 34, 11}, QRectF(160, 30, 56, 17), true);
            QPainterPath bolt;
            bolt.moveTo(190, 46);
            bolt.lineTo(181, 62);
            bolt.lineTo(188, 63);
            bolt.lineTo(180, 80);
            bolt.lineTo(196, 59);
            bolt.lineTo(189, 58);
            bolt.lineTo(196, 46);
            bolt.closeSubpath();
            FillOutlined(p, bolt, QColor(255, 240, 150), QColor(220, 160, 40), 1.0);
            drops({170, 52, 204, 54, 166, 66, 206, 70});
            break;
        }
        case Motif::Fog: {
            for (int i = 0; i < 5; ++i) {
                QPainterPath band;
                const double y = 22 + i * 12;
                band.moveTo(150 + (i % 2) * 10, y);
                band.cubicTo(170, y - 3, 190, y + 3, 213, y - 1);
                StrokeLine(p, band, QColor(196, 202, 210), 4.0);
                StrokeLine(p, band, QColor(226, 230, 236), 2.0);
            }
            break;
        }
        case Motif::Precipitation:
            // Rain and snow together, in turn across three rows under the cloud.
            cloud({172, 30, 11, 188, 23, 14, 203, 30, 10}, QRectF(161, 27, 52, 15));
            drops({171, 48, 205, 48, 192, 62, 183, 76});
            flakes({188, 53, 174, 67, 206, 67, 200, 81});
            break;
        case Motif::Mixed:
            DrawSun(p, QPointF(170, 24), 11, 18);
            cloud({178, 38, 10, 192, 32, 12, 205, 38, 9}, QRectF(168, 35, 46, 13));
            drops({178, 54, 200, 56, 188, 70});
            flakes({190, 60, 174, 74, 204, 76});
            break;
    }
}

}  // namespace

QImage PopupPicture(int id) {
    const Motif motif = MotifOf(id);
    const Ground g = GroundOf(motif);
    QImage image = NewCanvas(kPopupWidth, kPopupHeight, qRgb(255, 255, 255));
    QPainter p;
    BeginPainting(p, image);
    p.fillRect(image.rect(), VerticalGradient(0, kPopupHeight, g.top, g.bottom));
    // The motif, pale enough for the text lines that run over it.
    {
        // A separate layer lets the motif fade as one picture. Drawn straight onto the ground at
        // reduced opacity, overlapping shapes such as sun and cloud would show through each other.
        QImage layer = NewCanvas(kPopupWidth, kPopupHeight, qRgba(0, 0, 0, 0));
        QPainter lp;
        BeginPainting(lp, layer);
        DrawPale(lp, motif);
        // The layer's painter has to finish before the layer is used as a source.
        lp.end();
        // At 0.55 a motif channel of 100 over a ground of 240 becomes 55 + 108 = 163. Opacity goes
        // back to 1 afterwards, or the veil and frame would fade too.
        p.setOpacity(0.55);
        p.drawImage(0, 0, layer);
        p.setOpacity(1.0);
    }
    // A soft light band where the text sits, fading out toward the motif.
    QLinearGradient veil(0, 0, kPopupWidth, 0);
    // Stops are fractions of the 213 px width: 0.62 is about x 132 and 0.8 about x 170. Beyond the
    // last stop the gradient keeps alpha 0, so the motif there is not lightened further.
    veil.setColorAt(0, WithAlpha(Qt::white, 0.35));
    veil.setColorAt(0.62, WithAlpha(Qt::white, 0.2));
    veil.setColorAt(0.8, WithAlpha(Qt::white, 0.0));
    p.fillRect(QRectF(0, 0, kPopupWidth, kPopupHeight), veil);
    p.setPen(QPen(g.frame, 1));
    p.setBrush(Qt::NoBrush);
    // Without antialiasing the one-pixel lines below fill whole pixels instead of smearing over
    // two.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Qt draws an outlined rectangle one pixel larger than its size, so the 1 is taken off to keep
    // the right and bottom edges at x 212 and y 90.
    p.drawRect(0, 0, kPopupWidth - 1, kPopupHeight - 1);
    p.setPen(QPen(WithAlpha(Qt::white, 0.9), 1));
    // The highlight runs just inside the frame, along the top and left only, and stops before the
    // opposite edges.
    p.drawLine(1, 1, kPopupWidth - 2, 1);
    p.drawLine(1, 1, 1, kPopupHeight - 2);
    p.end();
    // The canvas began opaque, so dropping the alpha channel here loses nothing.
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace artgen
