#include "tools/artgen/jar.h"

#include <cmath>

#include "tools/artgen/layout.h"
#include "tools/artgen/letters.h"
#include "tools/artgen/paint_kit.h"

namespace artgen {
namespace {

using namespace layout;

const QColor kGlassEdge(96, 132, 134);
const QColor kGlassLight(236, 246, 244);
const QColor kWoodLight(214, 156, 92);
const QColor kWood(178, 114, 58);
const QColor kWoodDark(122, 72, 36);
const QColor kWoodLine(84, 48, 24);

// The path starts at y 108, one pixel above the lip's lower edge at 109, so glass and lip overlap
// and join without a gap. It is mirrored about x 83: matching left and right values add up to 166,
// as 21 and 145 do, so both sides must change together. The bottom corners take 15 px each way,
// from y 264 to 279 and from x 14 to 29.
QPainterPath JarBody() {
    QPainterPath body;
    body.moveTo(21, kRimBottom - 1);
    body.cubicTo(17, 113, kJarLeft, 117, kJarLeft, kShoulder);
    body.lineTo(kJarLeft, 264);
    body.quadTo(kJarLeft, kJarBottom, 29, kJarBottom);
    body.lineTo(137, kJarBottom);
    body.quadTo(kJarRight, kJarBottom, kJarRight, 264);
    body.lineTo(kJarRight, kShoulder);
    body.cubicTo(kJarRight, 117, 149, 113, 145, kRimBottom - 1);
    body.closeSubpath();
    return body;
}

QPainterPath Lip() {
    QPainterPath lip;
    lip.addRoundedRect(QRectF(kRimLeft, kRimTop, kRimRight - kRimLeft, kRimBottom - kRimTop), 3.5, 3.5);
    return lip;
}

}  // namespace

QPainterPath JarOutline() {
    return JarBody().united(Lip()).simplified();
}

// The rectangle leaves out the lip and the thick bottom and stays 2 px off the walls. The
// intersection then follows the shoulders, where the glass is narrower than the rectangle.
QPainterPath JarInterior() {
    QPainterPath inner;
    inner.addRect(QRectF(kJarLeft + 2, kRimBottom, kJarRight - kJarLeft - 4, kJarFloor - kRimBottom));
    return inner.intersected(JarBody());
}

QPainterPath BaseOutline() {
    const double left = 0, right = kWidth, top = kBaseTop, bottom = kBaseBottom;
    const double r = kBaseLeftCorner, rx = kBaseRightCornerX, ry = kBaseRightCornerY;
    QPainterPath base;
    base.moveTo(left, top);
    base.lineTo(right, top);
    base.lineTo(right, bottom - ry);
    // Qt counts angles counter-clockwise from 3 o'clock, so a sweep of -90 runs clockwise from the
    // right side to the bottom. The arc goes from (186, 293) to (142, 329); its start is where the
    // previous line ends, so no extra segment appears.
    base.arcTo(QRectF(right - 2 * rx, bottom - 2 * ry, 2 * rx, 2 * ry), 0, -90);
    base.lineTo(left + r, bottom);
    base.arcTo(QRectF(left, bottom - 2 * r, 2 * r, 2 * r), 270, -90);
    base.closeSubpath();
    return base;
}

void DrawJarBack(QPainter& p, const GlassTint& tint) {
    const QPainterPath body = JarBody();
    p.setPen(Qt::NoPen);
    p.setBrush(VerticalGradient(kRimBottom, kJarFloor, tint.top, tint.bottom));
    p.drawPath(body);

    // The thick glass bottom, seen from the front: a lighter band with the edge of the floor on top.
    p.save();
    p.setClipPath(body);
    QLinearGradient floor(0, kJarFloor - 2, 0, kJarBottom);
    floor.setColorAt(0, Mix(tint.bottom, kGlassLight, 0.55));
    floor.setColorAt(0.45, Mix(tint.bottom, QColor(150, 190, 180), 0.6));
    floor.setColorAt(1, QColor(120, 160, 150));
    p.setBrush(floor);
    p.drawRect(QRectF(0, kJarFloor, kWidth, kJarBottom - kJarFloor + 1));
    QPainterPath rim;
    rim.moveTo(kJarLeft + 3, kJarFloor + 0.5);
    // The control points lie 2 px higher than the ends, which lifts the middle of the floor's edge
    // by 1.5 px, to y 264.
    rim.cubicTo(50, kJarFloor - 1.5, 116, kJarFloor - 1.5, kJarRight - 3, kJarFloor + 0.5);
    StrokeLine(p, rim, WithAlpha(kGlassEdge, 0.8), 1.0);
    p.restore();
}

void DrawLadder(QPainter& p) {
    const QColor wood(206, 150, 86), woodShade(170, 112, 58), outline(104, 64, 30);
    // The offset is horizontal, not square to the leaning rail, so both ends of a rung share one y
    // and rungs stay level.
    auto railAt = [](double y, double side) { return QPointF(LadderX(y) + side * kLadderHalfWidth, y); };

    QPainterPath rungs;
    // Rungs sit at y 262, 240 and so on up to 108; the next would be at 86, above the lip's top at
    // 99, so the loop ends after eight.
    for (int n = 0; RungY(n) > kRimTop; ++n) {
        const double y = RungY(n);
        rungs.moveTo(railAt(y, -1));
        rungs.lineTo(railAt(y, 1));
    }
    QPainterPath rails;
    for (double side : {-1.0, 1.0}) {
        rails.moveTo(railAt(kLadderFoot.y(), side));
        rails.lineTo(railAt(kLadderTop.y(), side));
    }
    // Each wide dark stroke goes under a narrower one and leaves a 0.9 px outline on both sides.
    // Rails come after rungs to cover the rung ends, which stop on the rails' centre lines.
    StrokeLine(p, rungs, outline, 4.4, Qt::FlatCap);
    StrokeLine(p, rungs, woodShade, 2.6, Qt::FlatCap);
    StrokeLine(p, rails, outline, 5.0, Qt::FlatCap);
    StrokeLine(p, rails, wood, 3.2, Qt::FlatCap);
    // A light edge along each rail and rung gives the wood some roundness.
    QPainterPath shine;
    for (double side : {-1.0, 1.0}) {
        shine.moveTo(railAt(kLadderFoot.y() - 3, side) + QPointF(-0.8, 0));
        shine.lineTo(railAt(kLadderTop.y() + 3, side) + QPointF(-0.8, 0));
    }
    StrokeLine(p, shine, QColor(236, 196, 140), 0.8, Qt::FlatCap);
}

void DrawPlant(QPainter& p) {
    const QColor stem(70, 122, 44), leaf(64, 150, 58), leafLight(120, 196, 88), edge(30, 76, 30);
    const QPointF root(31, kJarFloor + 0.5);
    struct Leaf {
        QPointF tip;
        double width;
    };
    const Leaf leaves[] = {
        {{18, 243}, 0.42}, {{44, 238}, 0.42}, {{24, 229}, 0.4}, {{40, 252}, 0.45}, {{34, 224}, 0.36}};
    for (const Leaf& l : leaves) {
        const QPointF base = root + (l.tip - root) * 0.4;
        QPainterPath s;
        s.moveTo(root);
        s.quadTo(QPointF(root.x(), base.y()), base);
        StrokeLine(p, s, edge, 2.2);
        StrokeLine(p, s, stem, 1.1);
        // An oval leaf from its stem to its tip, with a vein.
        const QPointF d = l.tip - base;
        const QPointF n =
            QPointF(-d.y(), d.x()) * l.width;  // the leaf is as broad as this share of its length
        QPainterPath blade;
        blade.moveTo(base);
        blade.cubicTo(base + d * 0.3 + n, base + d * 0.8 + n * 0.7, l.tip);
        blade.cubicTo(base + d * 0.8 - n * 0.7, base + d * 0.3 - n, base);
        QLinearGradient g(base + n, base - n);
        g.setColorAt(0, leafLight);
        g.setColorAt(1, leaf);
        FillOutlined(p, blade, g, edge, 1.0);
        QPainterPath vein;
        vein.moveTo(base);
        vein.lineTo(base + d * 0.85);
        StrokeLine(p, vein, WithAlpha(QColor(200, 236, 160), 0.8), 0.7);
    }
}

void DrawJarFront(QPainter& p) {
    const QPainterPath body = JarBody();
    p.save();
    p.setClipPath(body);
    p.setPen(Qt::NoPen);
    // Reflections on the curved glass: a broad soft band on the left, a narrow one on the right.
    QLinearGradient band(18, 0, 28, 0);
    band.setColorAt(0, WithAlpha(Qt::white, 0.0));
    band.setColorAt(0.35, WithAlpha(Qt::white, 0.55));
    band.setColorAt(1, WithAlpha(Qt::white, 0.0));
    p.setBrush(band);
    p.drawRoundedRect(QRectF(18, 126, 10, 132), 5, 5);
    QLinearGradient narrow(139, 0, 145, 0);
    narrow.setColorAt(0, WithAlpha(Qt::white, 0.0));
    narrow.setColorAt(0.5, WithAlpha(Qt::white, 0.5));
    narrow.setColorAt(1, WithAlpha(Qt::white, 0.0));
    p.setBrush(narrow);
    p.drawRoundedRect(QRectF(139, 130, 6, 70), 3, 3);
    p.setBrush(WithAlpha(Qt::white, 0.35));
    p.drawEllipse(QPointF(141.5, 212), 1.6, 5);
    // The thickness of the glass along the walls.
    QPainterPath walls;
    walls.moveTo(kJarLeft + 2.2, kShoulder);
    walls.lineTo(kJarLeft + 2.2, 262);
    walls.moveTo(kJarRight - 2.2, kShoulder);
    walls.lineTo(kJarRight - 2.2, 262);
    StrokeLine(p, walls, WithAlpha(kGlassLight, 0.7), 1.0);
    QPainterPath shoulder;
    shoulder.moveTo(24, 113.5);
    shoulder.cubicTo(19, 116, 17.5, 119, 17, 124);
    StrokeLine(p, shoulder, WithAlpha(Qt::white, 0.8), 1.2);
    p.restore();
    StrokeLine(p, body, kGlassEdge, 1.2);

    // The rubber ring under the lip, then the lip.
    QPainterPath ring;
    ring.addRoundedRect(QRectF(kRimLeft + 3, kRimBottom - 1.5, kRimRight - kRimLeft - 6, 4), 1.5, 1.5);
    FillOutlined(
        p, ring,
        VerticalGradient(kRimBottom - 1.5, kRimBottom + 2.5, QColor(240, 146, 58), QColor(196, 98, 30)),
        QColor(130, 60, 20), 0.8);
    QLinearGradient lip(0, kRimTop, 0, kRimBottom);
    lip.setColorAt(0, QColor(246, 252, 250));
    lip.setColorAt(0.45, QColor(206, 228, 226));
    lip.setColorAt(1, QColor(168, 198, 196));
    FillOutlined(p, Lip(), lip, kGlassEdge, 1.1);
    QPainterPath glint;
    glint.moveTo(kRimLeft + 5, kRimTop + 2.2);
    glint.lineTo(kRimLeft + 40, kRimTop + 2.2);
    glint.moveTo(kRimRight - 30, kRimTop + 2.2);
    glint.lineTo(kRimRight - 12, kRimTop + 2.2);
    StrokeLine(p, glint, WithAlpha(Qt::white, 0.95), 1.2);
}

QPainterPath WordMark(double x, double baseline, double capHeight, double weight) {
    return TextShape(QStringLiteral("Plimbo"), QPointF(x, baseline), capHeight, weight, 0.5);
}

void DrawBase(QPainter& p) {
    const QPainterPath base = BaseOutline();
    QLinearGradient front(0, kBaseTop, 0, kBaseBottom);
    front.setColorAt(0, kWood);
    front.setColorAt(1, kWoodDark);
    p.setPen(Qt::NoPen);
    p.setBrush(front);
    p.drawPath(base);

    p.save();
    p.setClipPath(base);
    // Grain: long thin lines that swing gently, always the same.
    Lcg random(7);
    for (int i = 0; i < 9; ++i) {
        const double y = kBaseTop + 9 + i * 4.6 + random.Range(-1.2, 1.2);
        QPainterPath grain;
        grain.moveTo(-4, y);
        const double a = random.Range(-2.0, 2.0), b = random.Range(-2.0, 2.0);
        grain.cubicTo(50, y + a, 120, y + b, 190, y + random.Range(-1.5, 1.5));
        StrokeLine(p, grain, WithAlpha(kWoodLine, random.Range(0.18, 0.32)), random.Range(0.6, 1.1));
    }
    // The top edge catches the light.
    p.setBrush(VerticalGradient(kBaseTop, kBaseTop + 6, kWoodLight, kWood));
    p.drawRect(QRectF(0, kBaseTop, kWidth, 6));
    QPainterPath edge;
    edge.moveTo(0, kBaseTop + 6);
    edge.lineTo(kWidth, kBaseTop + 6);
    StrokeLine(p, edge, WithAlpha(kWoodLine, 0.7), 1.0, Qt::FlatCap);
    // The jar's and the thermometer's shadow on the top edge.
    p.setBrush(WithAlpha(kWoodLine, 0.35));
    p.drawRoundedRect(QRectF(kJarLeft + 4, kBaseTop, kJarRight - kJarLeft - 8, 3), 1.5, 1.5);
    p.drawRoundedRect(QRectF(kThermoLeft + 2, kBaseTop, kThermoRight - kThermoLeft - 4, 3), 1.5, 1.5);
    p.restore();

    // The word mark in the web-link area, painted on the wood.
    const double cap = 13.0, weight = 2.7;
    const double width = TextWidth(QStringLiteral("Plimbo"), cap, 0.5);
    const double x = kLinkArea.center().x() + 0.5 - width / 2;
    const double baseline = 310.0;
    const QPainterPath mark = WordMark(x, baseline, cap, weight);
    p.setPen(Qt::NoPen);
    p.setBrush(WithAlpha(kWoodLine, 0.55));
    p.drawPath(mark.translated(0.8, 1.0));
    FillOutlined(p, mark,
                 VerticalGradient(baseline - cap, baseline, QColor(255, 238, 176), QColor(236, 186, 92)),
                 QColor(92, 52, 22), 0.9);
}

}  // namespace artgen
