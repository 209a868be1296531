#include "tools/artgen/paint_kit.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

namespace artgen {

QColor Mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    // Rounds to the nearest integer: from 200 towards 100 at t = 0.25 gives 175.
    auto lerp = [t](double x, double y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

QColor WithAlpha(const QColor& c, double a) {
    QColor out = c;
    out.setAlphaF(static_cast<float>(std::clamp(a, 0.0, 1.0)));
    return out;
}

QPainterPath Circle(QPointF centre, double r) {
    return Ellipse(centre, r, r);
}

QPainterPath Ellipse(QPointF centre, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

QPainterPath StrokeOf(const QPainterPath& path, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    // Simplifying merges overlapping parts of the stroke into one area, so no inner edges remain
    // where lines cross.
    return stroker.createStroke(path).simplified();
}

void FillOutlined(QPainter& p, const QPainterPath& path, const QBrush& fill, const QColor& outline,
                  double width) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    // A QPen of width 0 would still draw a one-pixel line, so zero has to skip the outline.
    if (width > 0) {
        p.setPen(QPen(outline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

void StrokeLine(QPainter& p, const QPainterPath& path, const QColor& colour, double width,
                Qt::PenCapStyle cap) {
    p.setPen(QPen(colour, width, Qt::SolidLine, cap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void BeginPainting(QPainter& p, QImage& image) {
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QImage NewCanvas(int width, int height, QRgb fill) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // This overload stores the raw pixel value, so a translucent fill must already be
    // premultiplied.
    image.fill(fill);
    return image;
}

QLinearGradient VerticalGradient(double y0, double y1, const QColor& top, const QColor& bottom) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

}  // namespace artgen
