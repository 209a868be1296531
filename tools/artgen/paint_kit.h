// Small painting helpers shared by every subject of the art generator: a deterministic random sequence,
// colour mixing, outlined shapes, strokes as shapes. Everything the generator draws goes through QPainter
// on QImage, never through fonts or anything else of the machine, so two runs give the same pixels. Pure
// functions and a value type; any thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <cstdint>

namespace artgen {

/// A fixed pseudo-random sequence: the same seed gives the same numbers on every machine.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    /// The next number in [0, 1).
    double Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24);
    }
    double Range(double low, double high) { return low + (high - low) * Next(); }

private:
    std::uint32_t state_;
};

/// a at t = 0, b at t = 1.
QColor Mix(const QColor& a, const QColor& b, double t);
/// The colour with alpha a (0 ... 1).
QColor WithAlpha(const QColor& c, double a);

QPainterPath Circle(QPointF centre, double r);
QPainterPath Ellipse(QPointF centre, double rx, double ry);
/// The area a pen of this width covers along the path.
QPainterPath StrokeOf(const QPainterPath& path, double width, Qt::PenCapStyle cap = Qt::RoundCap,
                      Qt::PenJoinStyle join = Qt::RoundJoin);

/// Fills the path and draws its outline centred on the edge.
void FillOutlined(QPainter& p, const QPainterPath& path, const QBrush& fill, const QColor& outline,
                  double width);
/// Draws the path as a line.
void StrokeLine(QPainter& p, const QPainterPath& path, const QColor& colour, double width,
                Qt::PenCapStyle cap = Qt::RoundCap);

/// A painter on `image` with antialiasing switched on.
void BeginPainting(QPainter& p, QImage& image);

/// A new 32-bit picture filled with `fill`.
QImage NewCanvas(int width, int height, QRgb fill);

/// A linear gradient from top to bottom between y0 and y1.
QLinearGradient VerticalGradient(double y0, double y1, const QColor& top, const QColor& bottom);

}  // namespace artgen
