// The generator's own letter shapes: a small stroke alphabet (digits, the letters of the word mark and of the
// review labels, degree sign, minus) drawn as QPainterPath, so the word mark "Plimbo" and the ids on the
// review sheets look the same on every machine, whatever fonts it has. Pure functions; any thread.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QString>

namespace artgen {

/// The centre lines of `text` with the baseline starting at `origin` and capitals `capHeight` px tall.
/// Characters without a shape advance like a space.
QPainterPath TextStrokes(const QString& text, QPointF origin, double capHeight, double tracking = 0.0);

/// The filled outline of the text: its strokes `weight` px wide.
QPainterPath TextShape(const QString& text, QPointF origin, double capHeight, double weight,
                       double tracking = 0.0);

/// The width the text takes (without the stroke weight).
double TextWidth(const QString& text, double capHeight, double tracking = 0.0);

}  // namespace artgen
