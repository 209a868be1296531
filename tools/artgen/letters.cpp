#include "tools/artgen/letters.h"

#include <QTransform>

#include "tools/artgen/paint_kit.h"

namespace artgen {
namespace {

// Glyphs in units of a tenth of the capital height; baseline at y 0, capitals reach y -10.
struct Glyph {
    QPainterPath strokes;
    double advance;
};

QPainterPath Oval(double cx, double cy, double rx, double ry) {
    return Ellipse(QPointF(cx, cy), rx, ry);
}

// Angles are in degrees, counter-clockwise from three o'clock, as Qt counts them. The move to the
// arc's start comes first because arcTo would otherwise draw a line to it from (0, 0).
QPainterPath Arc(double cx, double cy, double rx, double ry, double start, double sweep) {
    QPainterPath path;
    const QRectF box(cx - rx, cy - ry, 2 * rx, 2 * ry);
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    return path;
}

Glyph Make(QChar c) {
    QPainterPath s;
    switch (c.unicode()) {
        case '0':
            return {Oval(3, -5, 3, 5), 7.4};
        case '1':
            s.moveTo(0.4, -7.6);
            s.lineTo(3, -10);
            s.lineTo(3, 0);
            return {s, 5.6};
        case '2':
            s.moveTo(0.4, -7.4);
            s.cubicTo(0.6, -10.7, 6.1, -10.9, 5.8, -7.4);
            s.cubicTo(5.6, -5.2, 1.6, -2.9, 0, 0);
            s.lineTo(6.2, 0);
            return {s, 7.4};
        case '3':
            s.moveTo(0.3, -8.6);
            s.cubicTo(1.6, -10.7, 5.8, -10.5, 5.6, -7.7);
            s.cubicTo(5.4, -5.7, 3.2, -5.4, 2.2, -5.4);
            s.cubicTo(6.6, -5.4, 6.6, 0.1, 3.0, 0.1);
            s.cubicTo(1.6, 0.1, 0.6, -0.6, 0.0, -1.6);
            return {s, 7.2};
        case '4':
            s.moveTo(4.6, 0);
            s.lineTo(4.6, -10);
            s.lineTo(0, -3);
            s.lineTo(6.4, -3);
            return {s, 7.4};
        case '5':
            s.moveTo(5.6, -10);
            s.lineTo(1.1, -10);
            s.lineTo(0.6, -5.6);
            s.cubicTo(2.6, -6.9, 6.1, -6.3, 6.1, -3.2);
            s.cubicTo(6.1, 0.6, 1.2, 0.8, 0.0, -1.4);
            return {s, 7.2};
        case '6':
            s.moveTo(5.3, -9.2);
            s.cubicTo(3.6, -10.9, 0.1, -10.1, 0.1, -4.2);
            s.addPath(Oval(3.05, -3.2, 2.95, 3.2));
            return {s, 7.2};
        case '7':
            s.moveTo(0, -10);
            s.lineTo(6, -10);
            s.lineTo(1.9, 0);
            return {s, 6.8};
        case '8':
            s.addPath(Oval(3, -7.6, 2.5, 2.4));
            s.addPath(Oval(3, -2.65, 3.0, 2.65));
            return {s, 7.2};
        case '9':
            s.addPath(Oval(2.95, -6.8, 2.95, 3.2));
            s.moveTo(5.9, -6.6);
            s.cubicTo(5.9, -1.0, 3.4, 0.6, 0.6, -0.8);
            return {s, 7.2};
        case 'P':
            s.moveTo(0, 0);
            s.lineTo(0, -10);
            s.lineTo(2.8, -10);
            s.cubicTo(6.6, -10, 6.6, -4.6, 2.8, -4.6);
            s.lineTo(0, -4.6);
            return {s, 6.6};
        case 'C':
            return {Arc(4, -5, 4, 5, 48, 264), 8.2};
        case 'F':
            s.moveTo(0, 0);
            s.lineTo(0, -10);
            s.lineTo(5.4, -10);
            s.moveTo(0, -5.2);
            s.lineTo(4.4, -5.2);
            return {s, 6.4};
        case 'b':
            s.moveTo(0, -10.4);
            s.lineTo(0, 0);
            s.addPath(Oval(2.95, -3.3, 2.95, 3.3));
            return {s, 7.3};
        case 'c':
            return {Arc(3, -3.3, 3, 3.3, 50, 260), 6.4};
        case 'e':
            s.moveTo(0.05, -3.3);
            s.lineTo(5.95, -3.3);
            s.arcTo(QRectF(0.05, -6.6, 5.9, 6.6), 0, 315);
            return {s, 7.2};
        case 'g':
            s.addPath(Oval(2.95, -3.3, 2.95, 3.3));
            s.moveTo(5.9, -6.6);
            s.lineTo(5.9, 1.0);
            s.cubicTo(5.9, 3.8, 1.6, 4.1, 0.4, 2.2);
            return {s, 7.6};
        case 'i':
            s.moveTo(0.5, -6.6);
            s.lineTo(0.5, 0);
            s.moveTo(0.5, -9.4);
            s.lineTo(0.5, -9.2);
            return {s, 3.0};
        case 'l':
            s.moveTo(0.5, -10.6);
            s.lineTo(0.5, -1.4);
            s.quadTo(0.5, 0, 1.9, 0);
            return {s, 3.4};
        case 'm':
            s.moveTo(0, 0);
            s.lineTo(0, -6.6);
            s.moveTo(0, -4.6);
            s.cubicTo(0.5, -6.9, 3.8, -7.3, 3.9, -4.4);
            s.lineTo(3.9, 0);
            s.moveTo(3.9, -4.4);
            s.cubicTo(4.2, -7.3, 7.8, -6.9, 7.8, -4.4);
            s.lineTo(7.8, 0);
            return {s, 9.6};
        case 'n':
            s.moveTo(0, 0);
            s.lineTo(0, -6.6);
            s.moveTo(0, -4.6);
            s.cubicTo(0.7, -7.1, 5.3, -7.3, 5.3, -4.2);
            s.lineTo(5.3, 0);
            return {s, 7.1};
        case 'o':
            return {Oval(3.05, -3.3, 3.05, 3.3), 7.4};
        case 'r':
            s.moveTo(0, 0);
            s.lineTo(0, -6.6);
            s.moveTo(0, -4.1);
            s.cubicTo(0.8, -6.4, 2.7, -6.9, 4.3, -6.4);
            return {s, 5.4};
        case 's':
            s.moveTo(5.0, -5.7);
            s.cubicTo(4.0, -7.0, 0.3, -6.9, 0.4, -5.0);
            s.cubicTo(0.5, -3.3, 5.3, -3.6, 5.3, -1.6);
            s.cubicTo(5.3, 0.5, 1.0, 0.6, 0.0, -1.1);
            return {s, 6.6};
        case 0x00B0:
            return {Oval(1.6, -8.4, 1.6, 1.6), 4.2};  // degree sign
        case '-':
            s.moveTo(0.3, -4.0);
            s.lineTo(4.2, -4.0);
            return {s, 5.4};
        default:
            return {s, 4.4};
    }
}

}  // namespace

QPainterPath TextStrokes(const QString& text, QPointF origin, double capHeight, double tracking) {
    const double unit = capHeight / 10.0;
    QPainterPath out;
    double x = 0;
    for (QChar c : text) {
        const Glyph g = Make(c);
        QTransform t;
        // Points are scaled first and shifted second, so the shift is given in pixels. Tracking is
        // in glyph units: with capHeight 20, a tracking of 1 adds 2 px.
        t.translate(origin.x() + x * unit, origin.y());
        t.scale(unit, unit);
        out.addPath(t.map(g.strokes));
        x += g.advance + tracking;
    }
    return out;
}

QPainterPath TextShape(const QString& text, QPointF origin, double capHeight, double weight,
                       double tracking) {
    return StrokeOf(TextStrokes(text, origin, capHeight, tracking), weight);
}

// Example: "10" at capHeight 20 without tracking gives 5.6 + 7.4 - 1.4 = 11.6 units, or 23.2 px.
// The tracking behind the last glyph is taken off because nothing follows it.
double TextWidth(const QString& text, double capHeight, double tracking) {
    double x = 0;
    for (QChar c : text) x += Make(c).advance + tracking;
    // The last advance includes the space after the glyph; about 1.4 units of it.
    return (x - tracking - 1.4) * capHeight / 10.0;
}

}  // namespace artgen
