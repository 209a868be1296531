// The glass jar with its ladder and the wooden base it stands on: their outlines (part of every window
// outline) and how they are painted. The jar is drawn in two passes around the frog: the back (what is seen
// through the glass, the floor, the ladder) and the front (glass highlights, the lip with its rubber ring).
// Pure functions; any thread.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>

namespace artgen {

/// What the glass shows of the sky behind the jar: top and bottom of its gradient.
struct GlassTint {
    QColor top;
    QColor bottom;
};

QPainterPath JarOutline();
/// The inside of the glass (the area the weather inside the jar is clipped to).
QPainterPath JarInterior();
QPainterPath BaseOutline();

void DrawJarBack(QPainter& p, const GlassTint& tint);
void DrawLadder(QPainter& p);
/// A small plant on the jar floor, left of the ladder.
void DrawPlant(QPainter& p);
void DrawJarFront(QPainter& p);
/// The wooden base with the word mark; the picture buttons are bitmaps of their own, drawn over it.
void DrawBase(QPainter& p);

/// The word mark "Plimbo" as a shape, `capHeight` px tall, its left end at x, baseline at y.
QPainterPath WordMark(double x, double baseline, double capHeight, double weight);

}  // namespace artgen
