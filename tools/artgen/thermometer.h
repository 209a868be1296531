// The thermometer beside the jar: a plate in the colour of the program's text boxes behind its unit and value
// texts, and an empty glass tube whose scale puts -40 degrees C at y 238 and +40 at y 177, where the program
// draws the red column. Pure functions; any thread.
#pragma once

#include <QPainter>
#include <QPainterPath>

namespace artgen {

QPainterPath ThermometerOutline();
void DrawThermometer(QPainter& p);

}  // namespace artgen
