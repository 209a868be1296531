// Where the fixed parts of the frog window's pictures stand: the jar with its ladder, the thermometer, the
// wooden base with the picture buttons and the word mark, and the matte colour outside every outline. The
// window program draws and hit-tests at these places, so every picture, outline and bitmap is laid out from
// here. Constants only; any thread.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRgb>

namespace artgen::layout {

/// A full picture; the window's lower strip (rows from kStripTop) always comes from picture 187.
inline constexpr int kWidth = 186;
inline constexpr int kHeight = 330;
inline constexpr int kStripTop = 279;

/// Outside every outline, and the colour of the outline itself: a 1-bit window shape then leaves no light
/// fringe around the frog.
inline constexpr QRgb kMatte = qRgb(28, 38, 30);

// The jar: glass body between kJarLeft and kJarRight; a lip from kRimTop to kRimBottom (the highest point of
// the jar: the outlines without sky start there); it stands on the base.
inline constexpr double kJarLeft = 14.0;
inline constexpr double kJarRight = 152.0;
inline constexpr double kRimLeft = 16.0;
inline constexpr double kRimRight = 150.0;
inline constexpr double kRimTop = 99.0;
inline constexpr double kRimBottom = 109.0;
inline constexpr double kShoulder = 124.0;  // where the glass reaches its full width
inline constexpr double kJarFloor = 265.0;  // inside floor: where the frog's feet rest
inline constexpr double kJarBottom = 279.0;

// The ladder leans inside the jar from the floor (right) up to the rim (left); its rungs are 22 px apart.
inline constexpr QPointF kLadderFoot{104.0, 272.0};
inline constexpr QPointF kLadderTop{70.0, 100.0};
inline constexpr double kLadderHalfWidth = 11.0;
inline constexpr double kRungSpacing = 22.0;
inline constexpr double kLowestRung = 262.0;

/// The centre of the ladder at height y.
constexpr double LadderX(double y) {
    return kLadderTop.x() +
           (y - kLadderTop.y()) * (kLadderFoot.x() - kLadderTop.x()) / (kLadderFoot.y() - kLadderTop.y());
}
/// The height of rung n, counted from the lowest (0) upwards.
constexpr double RungY(int n) {
    return kLowestRung - n * kRungSpacing;
}

// The thermometer beside the jar. The program writes its unit text centred on x 164 from y 143 and its value
// text from y 155 on boxes of kThermoPlate, and the red column x 164..165 upwards from y 238 by
// (t + 40) * 0.7625 px: -40 degrees C at y 238, +40 at y 177. The plate's left edge lies over the jar's
// right wall (kJarRight), so no strip of the desktop shows between them in any outline.
inline constexpr double kThermoLeft = 151.0;
inline constexpr double kThermoRight = 177.0;
inline constexpr double kThermoTop = 136.0;
inline constexpr double kThermoAxis = 165.0;  // centre line of the column x 164..165
inline constexpr QRgb kThermoPlate = qRgb(188, 195, 214);
inline constexpr double kScaleZero = 238.0;  // -40 degrees C
inline constexpr double kScaleStep = 7.625;  // px per 10 degrees C
inline constexpr double kColumnTop = 177.0;  // +40 degrees C

// The wooden base: full width from the strip top, its lower corners rounded away.
inline constexpr double kBaseTop = 279.0;
inline constexpr double kBaseBottom = 329.0;
inline constexpr double kBaseLeftCorner = 26.0;    // radius
inline constexpr double kBaseRightCornerX = 44.0;  // elliptic radii: the outline narrows to the right
inline constexpr double kBaseRightCornerY = 36.0;

// The three picture buttons (18 x 20 at their template positions) and the web-link area with the word mark.
inline constexpr QRect kCityButton{42, 304, 18, 20};
inline constexpr QRect kOptionsButton{64, 299, 18, 20};
inline constexpr QRect kExitButton{162, 281, 18, 20};
inline constexpr QRect kLinkArea{85, 289, 56, 27};

}  // namespace artgen::layout
