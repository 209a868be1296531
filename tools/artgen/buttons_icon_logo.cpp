#include "tools/artgen/buttons_icon_logo.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

#include "tools/artgen/frog.h"
#include "tools/artgen/jar.h"
#include "tools/artgen/layout.h"
#include "tools/artgen/paint_kit.h"
#include "tools/artgen/sky.h"
#include "tools/artgen/stories.h"

namespace artgen {
namespace {

using namespace layout;

enum class Glyph { CityWeather, Options, Exit };

void DrawGlyph(QPainter& p, Glyph g, QPointF c) {
    switch (g) {
        case Glyph::CityWeather: {
            // A sun with a cloud before it: the weather of the cities.
            DrawSun(p, c + QPointF(2.0, -2.6), 2.6, 4.9);
            DrawCloud(p,
                      MakeCloud({c.x() - 2.4, c.y() + 2.2, 2.4, c.x() + 0.6, c.y() + 0.8, 3.0, c.x() + 3.4,
                                 c.y() + 2.6, 2.0},
                                QRectF(c.x() - 4.6, c.y() + 1.6, 9.6, 3.2)),
                      QColor(255, 255, 255), QColor(200, 214, 232), QColor(60, 70, 100));
            break;
        }
        case Glyph::Options: {
            QPainterPath cog;
            const int teeth = 8;
            for (int i = 0; i < teeth * 2; ++i) {
                const double a = qDegreesToRadians(i * 180.0 / teeth + 11.25);
                const double r = (i % 2 == 0) ? 5.6 : 4.1;
                const QPointF a0 = c + QPointF(std::cos(a - 0.16), std::sin(a - 0.16)) * r;
                const QPointF a1 = c + QPointF(std::cos(a + 0.16), std::sin(a + 0.16)) * r;
                if (i == 0)
                    cog.moveTo(a0);
                else
                    cog.lineTo(a0);
                cog.lineTo(a1);
            }
            cog.closeSubpath();
            cog = cog.subtracted(Circle(c, 1.7));
            FillOutlined(p, cog,
                         VerticalGradient(c.y() - 6, c.y() + 6, QColor(150, 160, 176), QColor(84, 92, 110)),
                         QColor(40, 40, 52), 0.8);
            break;
        }
        case Glyph::Exit: {
            QPainterPath cross;
            cross.moveTo(c + QPointF(-3.2, -3.2));
            cross.lineTo(c + QPointF(3.2, 3.2));
            cross.moveTo(c + QPointF(3.2, -3.2));
            cross.lineTo(c + QPointF(-3.2, 3.2));
            StrokeLine(p, cross, QColor(110, 10, 14), 3.6);
            StrokeLine(p, cross, QColor(226, 40, 40), 2.0);
            break;
        }
    }
}

QImage Button(const QImage& base, const QRect& at, Glyph glyph, bool pressed) {
    QImage image = base.copy(at).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p;
    BeginPainting(p, image);
    const QRectF plate(0.5, 0.5, at.width() - 1.0, at.height() - 1.0);
    QPainterPath shape;
    shape.addRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // A shadow in the wood under the plate.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 30, 10, 110));
    p.drawPath(shape.translated(0.6, 0.8));
    const QColor light(255, 238, 178), mid(222, 176, 92), dark(150, 104, 40);
    QLinearGradient g(0, 0, 0, at.height());
    g.setColorAt(0, pressed ? dark : light);
    g.setColorAt(0.55, mid);
    g.setColorAt(1, pressed ? light : dark);
    FillOutlined(p, shape, g, QColor(74, 44, 16), 1.0);
    QPainterPath bevel;
    bevel.addRoundedRect(plate.adjusted(2.0, 2.0, -2.0, -2.0), 2.8, 2.8);
    StrokeLine(p, bevel, pressed ? WithAlpha(QColor(90, 56, 20), 0.5) : WithAlpha(Qt::white, 0.55), 0.8);
    const QPointF c =
        QPointF(at.width() / 2.0, at.height() / 2.0) + (pressed ? QPointF(0.6, 0.8) : QPointF());
    DrawGlyph(p, glyph, c);
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

// Sets just the face, because DrawFrogHead overwrites size, head and body.
FrogPose IconExpression() {
    FrogPose f;
    f.look = {0.15, 0.25};
    f.lidLeft = f.lidRight = 0.12;
    f.mouth = Mouth::Smile;
    return f;
}

}  // namespace

std::vector<ButtonBitmap> ButtonBitmaps() {
    const QImage base = RenderScene(PictureArtOf(187)->art);
    std::vector<ButtonBitmap> out;
    const struct {
        const char* stem;
        QRect at;
        Glyph glyph;
    } kButtons[] = {{"STDW", kCityButton, Glyph::CityWeather},
                    {"OPT", kOptionsButton, Glyph::Options},
                    {"OK", kExitButton, Glyph::Exit}};
    for (const auto& b : kButtons) {
        out.push_back({QString::fromLatin1(b.stem) + "U", Button(base, b.at, b.glyph, false)});
        out.push_back({QString::fromLatin1(b.stem) + "D", Button(base, b.at, b.glyph, true)});
    }
    return out;
}

QImage Icon(int size) {
    QImage image = NewCanvas(size, size, qRgba(0, 0, 0, 0));
    QPainter p;
    BeginPainting(p, image);
    // The head is 29 units wide and 22 tall; centre it a little low so the eyes sit in the square.
    const double width = size * 0.96;
    // At 128 px the width is 122.88, a scale of 4.096, and the centre is (64, 74.24). The head
    // then reaches from about y 23 to 112, before its outline.
    DrawFrogHead(p, QPointF(size / 2.0, size * 0.58), width, IconExpression());
    p.end();
    return image;
}

QImage Logo() {
    QImage image = NewCanvas(250, 66, qRgb(255, 255, 255));
    QPainter p;
    BeginPainting(p, image);
    // A pale green band behind, the frog sitting on its left end, the word mark beside it.
    QPainterPath band;
    band.addRoundedRect(QRectF(3, 6, 244, 54), 27, 27);
    FillOutlined(p, band, VerticalGradient(6, 60, QColor(236, 250, 226), QColor(204, 236, 190)),
                 QColor(120, 176, 104), 1.2);
    const QPointF at(35, 39.5);
    const double size = 1.18;
    FrogPose frog = SittingFrog(at);
    frog.size = size;
    frog.footLeft.end = at + QPointF(-15.5, 12.5) * size;
    frog.footRight.end = at + QPointF(15.5, 12.5) * size;
    frog.handLeft.end = at + QPointF(-6.5, 12) * size;
    frog.handRight.end = at + QPointF(6.5, 12) * size;
    frog.head = QPointF(0, -14);
    frog.look = {0.7, 0.1};
    frog.lidLeft = frog.lidRight = 0.1;
    frog.mouth = Mouth::Grin;
    DrawFrog(p, frog);
    const QPainterPath mark = WordMark(76, 49, 32, 6.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 40, 90));
    p.drawPath(mark.translated(1.5, 2.0));
    FillOutlined(p, mark, VerticalGradient(17, 49, QColor(120, 214, 72), QColor(40, 140, 40)),
                 QColor(18, 70, 24), 1.6);
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace artgen
