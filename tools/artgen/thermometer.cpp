#include "tools/artgen/thermometer.h"

#include "tools/artgen/jar.h"
#include "tools/artgen/layout.h"
#include "tools/artgen/paint_kit.h"

namespace artgen {

using namespace layout;

namespace {
constexpr double kTubeTop = 171.0;
constexpr double kTubeHalfWidth = 2.6;
constexpr double kBulbY = 245.0;
constexpr double kBulbRadius = 5.2;

QPainterPath Plate() {
    QPainterPath plate;
    plate.addRoundedRect(
        QRectF(kThermoLeft, kThermoTop, kThermoRight - kThermoLeft, kBaseTop - kThermoTop + 2), 5, 5);
    return plate;
}

// What lies between the jar and the plate: the notch under the plate's rounded top corner and the one over
// the base where the jar's lower corner curves away. In the outline, so no desktop shows through there; in
// the pictures, the shadow between the two.
QPainterPath GapToJar() {
    QPainterPath around;
    around.addRect(
        QRectF(kJarRight - 16, kThermoTop, kThermoLeft + 4 - (kJarRight - 16), kBaseTop + 2 - kThermoTop));
    return around.subtracted(JarOutline()).subtracted(Plate()).simplified();
}

}  // namespace

QPainterPath ThermometerOutline() {
    return Plate().united(GapToJar()).simplified();
}

void DrawThermometer(QPainter& p) {
    const QColor plate = QColor::fromRgb(kThermoPlate);
    const QColor ink(52, 62, 98);
    p.setPen(Qt::NoPen);
    p.setBrush(VerticalGradient(kThermoTop, kBaseTop, QColor(78, 88, 108), QColor(98, 66, 40)));
    p.drawPath(GapToJar());
    FillOutlined(p, Plate(), plate, QColor(88, 96, 128), 1.2);
    // A screw at the top, clear of the unit text that starts at y 143.
    FillOutlined(p, Circle(QPointF(kThermoAxis, kThermoTop + 3.2), 1.3), QColor(214, 218, 230), ink, 0.7);

    // The scale: a tick every 10 degrees, longer at -40, 0 and +40; the freezing point in blue.
    for (int k = 0; k <= 8; ++k) {
        const double y = kScaleZero - k * kScaleStep + 0.5;
        const double length = (k % 4 == 0) ? 4.0 : 2.6;
        QPainterPath tick;
        tick.moveTo(kThermoAxis - kTubeHalfWidth - 1.2, y);
        tick.lineTo(kThermoAxis - kTubeHalfWidth - 1.2 - length, y);
        tick.moveTo(kThermoAxis + kTubeHalfWidth + 1.2, y);
        tick.lineTo(kThermoAxis + kTubeHalfWidth + 1.2 + length, y);
        StrokeLine(p, tick, k == 4 ? QColor(30, 90, 200) : ink, 1.0, Qt::FlatCap);
    }

    // The empty tube (the program paints the column into it), then the bulb, always filled.
    QPainterPath tube;
    tube.addRoundedRect(QRectF(kThermoAxis - kTubeHalfWidth, kTubeTop, 2 * kTubeHalfWidth, kBulbY - kTubeTop),
                        kTubeHalfWidth, kTubeHalfWidth);
    FillOutlined(p, tube, QColor(244, 247, 252), QColor(96, 104, 138), 1.0);
    QRadialGradient bulb(QPointF(kThermoAxis - 1.6, kBulbY - 1.8), kBulbRadius * 1.3);
    bulb.setColorAt(0, QColor(255, 120, 110));
    bulb.setColorAt(0.5, QColor(214, 20, 34));
    bulb.setColorAt(1, QColor(150, 4, 20));
    FillOutlined(p, Circle(QPointF(kThermoAxis, kBulbY), kBulbRadius), bulb, QColor(100, 20, 30), 1.0);
    // The liquid reaches up to the -40 mark, where the program's column starts.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(193, 2, 26));
    p.drawRect(QRectF(kThermoAxis - 1, kScaleZero, 2, kBulbY - kScaleZero));
    p.setBrush(WithAlpha(Qt::white, 0.7));
    p.drawEllipse(QPointF(kThermoAxis - 2.0, kBulbY - 2.2), 1.3, 1.1);
}

}  // namespace artgen
