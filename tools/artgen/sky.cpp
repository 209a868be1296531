#include "tools/artgen/sky.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/artgen/layout.h"
#include "tools/artgen/paint_kit.h"

namespace artgen {
namespace {

using namespace layout;

// The sun of the fair-weather skies, top right; its upper ray ends on row 11, the top of their outlines.
constexpr QPointF kFairSun{134.0, 44.0};
constexpr double kFairSunRadius = 20.0;
constexpr double kFairSunRays = 33.0;
// The sun behind a cloud: smaller, so its rays end on row 11 as well.
constexpr double kHiddenSunRadius = 16.5;
constexpr double kHiddenSunRays = 26.0;
// Behind the large cloud the sun stands in the free corner above its right shoulder, so most of the disc
// and its upper rays show (region 116 holds them; region 140, the cloud alone, cuts all of it away).
constexpr QPointF kSunBehindLargeCloud{164.5, 31.0};
constexpr double kSunBehindLargeCloudRadius = 13.5;
constexpr double kSunBehindLargeCloudRays = 20.0;
constexpr QPointF kSunBehindWhiteCloud{48.0, 37.0};
// The upper limit in RayWidth. The fair sun just reaches it, 20 * 0.22 = 4.4; the hidden sun gets
// 16.5 * 0.22 = 3.63, and a radius under 5 falls to the lower limit of 1.1.
constexpr double kRayWidth = 4.4;

const QColor kSunOutline(206, 118, 20);

// Rays are as wide as suits the sun's size (a sun on a button is tiny); their round ends reach rayOut.
double RayWidth(double radius) {
    return std::clamp(radius * 0.22, 1.1, kRayWidth);
}

// Builds twelve centre lines, 30 degrees apart from straight up; the sine is negated because y
// grows downward. With radius 20 and rayOut 33 a line runs from 20 + 3.4 = 23.4 to 33 - 2.2 =
// 30.8, and the round end of the 4.4 wide stroke adds the last 2.2.
QPainterPath Rays(QPointF centre, double radius, double rayOut) {
    const double width = RayWidth(radius);
    QPainterPath rays;
    for (int i = 0; i < 12; ++i) {
        const double a = qDegreesToRadians(90.0 + 30.0 * i);
        const QPointF dir(std::cos(a), -std::sin(a));
        rays.moveTo(centre + dir * (radius + std::max(1.0, radius * 0.17)));
        rays.lineTo(centre + dir * (rayOut - width / 2));
    }
    return rays;
}

QPainterPath SunShape(QPointF centre, double radius, double rayOut) {
    return StrokeOf(Rays(centre, radius, rayOut), RayWidth(radius))
        .united(Circle(centre, radius))
        .simplified();
}

Cloud LargeCloud() {
    return MakeCloud(
        {10, 95, 11, 12, 76, 19, 40, 52, 24, 80, 37, 26, 118, 44, 24, 150, 58, 22, 173, 80, 17, 176, 96, 10},
        QRectF(4, 66, 178, 36.5));
}

Cloud WhiteCloud() {
    return MakeCloud({36, 86, 14, 62, 68, 19, 94, 52, 24, 128, 58, 22, 157, 76, 16},
                     QRectF(28, 68, 148, 34.5));
}

// Clouds that reach the top of the window: a high grey cloud behind, a bank of lighter ones on the jar.
Cloud HighCloud() {
    return MakeCloud({74, 38, 18, 104, 27, 26, 136, 34, 19, 156, 46, 13}, QRectF(62, 36, 102, 20));
}
Cloud CloudBank() {
    return MakeCloud({16, 72, 16, 44, 62, 20, 76, 70, 17, 110, 66, 19, 146, 70, 18, 172, 82, 13},
                     QRectF(2, 72, 180, 30.5));
}

Cloud SmallCloudOverSun() {
    return MakeCloud({110, 66, 9, 123, 61, 11.5, 137, 67, 8.5}, QRectF(101, 63, 44, 12));
}
Cloud SmallCloudLeft() {
    return MakeCloud({16, 52, 8.5, 30, 46, 11.5, 44, 53, 8}, QRectF(8, 50, 44, 11));
}

// One falling thing. For rain, top and length describe a line; SnowLayout stores the centre of a
// flake in top and its radius in length.
struct Streak {
    QPointF top;
    double length;
};

// Rain and snow fall in the same places in every picture, so pictures that share a cut-out agree.
std::vector<Streak> RainLayout() {
    std::vector<Streak> out;
    Lcg random(11);
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 7; ++col) {
            const double x = 22 + col * 19 + random.Range(-5, 5) + (row % 2) * 9;
            const double y = 114 + row * 19 + random.Range(-5, 5);
            if (x < 20 || x > 146) continue;
            out.push_back({QPointF(x, y), random.Range(6, 9)});
        }
    }
    for (int i = 0; i < 16; ++i)
        out.push_back(
            {QPointF(10 + i * 10.6 + random.Range(-3, 3), random.Range(80, 90)), random.Range(5, 7)});
    return out;
}

std::vector<Streak> SnowLayout() {
    std::vector<Streak> out;
    Lcg random(23);
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 6; ++col) {
            const double x = 24 + col * 22 + random.Range(-6, 6) + (row % 2) * 11;
            const double y = 116 + row * 19 + random.Range(-6, 6);
            if (x < 20 || x > 146 || y > 258) continue;
            out.push_back({QPointF(x, y), random.Range(1.3, 2.3)});
        }
    }
    for (int i = 0; i < 14; ++i)
        out.push_back(
            {QPointF(12 + i * 12.2 + random.Range(-3, 3), random.Range(82, 94)), random.Range(1.2, 1.9)});
    return out;
}

struct CloudColours {
    QColor top, bottom, outline;
};

CloudColours LargeCloudColours(const Weather& w) {
    if (w.bolt != Bolt::None) return {QColor(150, 156, 174), QColor(84, 90, 110), QColor(44, 48, 66)};
    switch (w.fall) {
        case Fall::Snow:
            return {QColor(240, 243, 250), QColor(172, 182, 204), QColor(92, 102, 128)};
        case Fall::RainAndSnow:
            return {QColor(222, 228, 238), QColor(146, 156, 178), QColor(76, 84, 108)};
        default:
            return {QColor(206, 214, 226), QColor(124, 136, 158), QColor(64, 74, 98)};
    }
}

bool HasLargeCloud(Sky sky) {
    return sky == Sky::LargeCloud || sky == Sky::LargeCloudWithSun;
}

}  // namespace

// Takes the numbers three at a time and ignores an incomplete group at the end: seven numbers give
// two puffs.
Cloud MakeCloud(std::initializer_list<double> puffs, QRectF body) {
    Cloud cloud;
    const double* v = puffs.begin();
    for (size_t i = 0; i + 2 < puffs.size(); i += 3) cloud.puffs.push_back({v[i], v[i + 1], v[i + 2]});
    cloud.body = body;
    return cloud;
}

QPainterPath Cloud::Shape() const {
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    for (const Puff& puff : puffs) shape.addEllipse(QPointF(puff.x, puff.y), puff.r, puff.r);
    if (!body.isEmpty()) shape.addRoundedRect(body, 6, 6);
    // The gaps between neighbouring puffs are filled: the polygon through their centres down to the body.
    if (puffs.size() > 1) {
        QPolygonF filler;
        for (const Puff& puff : puffs) filler << QPointF(puff.x, puff.y);
        if (!body.isEmpty())
            filler << body.bottomRight() - QPointF(6, 0) << body.bottomLeft() + QPointF(6, 0);
        QPainterPath fill;
        fill.addPolygon(filler);
        fill.closeSubpath();
        shape.addPath(fill);
    }
    return shape.simplified();
}

QPainterPath SkyOutline(Sky sky) {
    switch (sky) {
        case Sky::None:
            return {};
        case Sky::Sun:
            return SunShape(kFairSun, kFairSunRadius, kFairSunRays);
        case Sky::SunSmallClouds:
            return SunShape(kFairSun, kFairSunRadius, kFairSunRays)
                .united(SmallCloudOverSun().Shape())
                .united(SmallCloudLeft().Shape())
                .simplified();
        case Sky::CloudOverSun:
            return WhiteCloud()
                .Shape()
                .united(SunShape(kSunBehindWhiteCloud, kHiddenSunRadius, kHiddenSunRays))
                .simplified();
        case Sky::Clouds:
            return HighCloud().Shape().united(CloudBank().Shape()).simplified();
        case Sky::LargeCloud:
            return LargeCloud().Shape();
        case Sky::LargeCloudWithSun:
            return LargeCloud()
                .Shape()
                .united(SunShape(kSunBehindLargeCloud, kSunBehindLargeCloudRadius, kSunBehindLargeCloudRays))
                .simplified();
    }
    return {};
}

GlassTint TintFor(const Weather& w) {
    if (w.fog) return {QColor(216, 222, 224), QColor(196, 204, 208)};
    switch (w.sky) {
        case Sky::None:
            return {QColor(228, 238, 234), QColor(202, 218, 214)};
        case Sky::Sun:
        case Sky::SunSmallClouds:
            return {QColor(190, 226, 250), QColor(160, 204, 236)};
        // One tint for both: the frog's head cut-outs land on either.
        case Sky::CloudOverSun:
        case Sky::Clouds:
            return {QColor(196, 212, 230), QColor(166, 184, 208)};
        case Sky::LargeCloud:
        case Sky::LargeCloudWithSun:
            if (w.fall == Fall::Snow) return {QColor(170, 190, 218), QColor(140, 162, 198)};
            return {QColor(160, 178, 200), QColor(128, 148, 176)};
    }
    return {QColor(228, 238, 234), QColor(202, 218, 214)};
}

void DrawSun(QPainter& p, QPointF centre, double radius, double rayOut, double alpha) {
    p.save();
    p.setOpacity(alpha);
    const double width = RayWidth(radius);
    // A small sun's rays keep a thin dark edge: at 0.6 of their width in yellow they read as dark dashes.
    const double core = radius < 16 ? std::max(width * 0.6, width - 1.2) : width * 0.6;
    StrokeLine(p, Rays(centre, radius, rayOut), kSunOutline, width);
    StrokeLine(p, Rays(centre, radius, rayOut), QColor(255, 196, 52), core);
    QRadialGradient disc(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.4);
    disc.setColorAt(0, QColor(255, 252, 206));
    disc.setColorAt(0.45, QColor(255, 222, 74));
    disc.setColorAt(1, QColor(246, 164, 30));
    FillOutlined(p, Circle(centre, radius), disc, kSunOutline, 1.2);
    p.restore();
}

void DrawCloud(QPainter& p, const Cloud& cloud, const QColor& top, const QColor& bottom,
               const QColor& outline, double alpha) {
    const QPainterPath shape = cloud.Shape();
    const QRectF box = shape.boundingRect();
    p.save();
    p.setOpacity(alpha);
    p.setPen(Qt::NoPen);
    p.setBrush(VerticalGradient(box.top(), box.bottom(), Mix(top, bottom, 0.45), bottom));
    p.drawPath(shape);
    p.setClipPath(shape);
    // Upper puffs first: the lower, nearer ones overlap them, and each shows its own rounded top.
    std::vector<Cloud::Puff> puffs = cloud.puffs;
    std::stable_sort(puffs.begin(), puffs.end(),
                     [](const Cloud::Puff& a, const Cloud::Puff& b) { return a.y < b.y; });
    const QColor seam = Mix(Mix(top, bottom, 0.6), outline, 0.25);
    for (const Cloud::Puff& puff : puffs) {
        const QPointF c(puff.x, puff.y);
        QRadialGradient g(c + QPointF(-0.35, -0.45) * puff.r, puff.r * 1.5);
        g.setColorAt(0, top);
        g.setColorAt(0.55, Mix(top, bottom, 0.35));
        g.setColorAt(1, Mix(top, bottom, 0.85));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, puff.r, puff.r);
        QPainterPath arc;
        const QRectF around(puff.x - puff.r, puff.y - puff.r, 2 * puff.r, 2 * puff.r);
        arc.arcMoveTo(around, 200);
        arc.arcTo(around, 200, 140);
        StrokeLine(p, arc, WithAlpha(seam, 0.75), 0.9);
    }
    // Shade toward the flat bottom.
    p.setPen(Qt::NoPen);
    const QRectF low(box.left(), box.bottom() - box.height() * 0.35, box.width(), box.height() * 0.35);
    p.setBrush(VerticalGradient(low.top(), low.bottom(), WithAlpha(bottom, 0.0),
                                WithAlpha(Mix(bottom, outline, 0.2), 0.9)));
    p.drawRect(low);
    p.restore();
    StrokeLine(p, shape, outline, 1.2);
}

// The streak leans left by a quarter of its length: one 8 long ends 8 lower and 2 to the left. The
// wide faint stroke under the bright one gives it a dark edge that shows on light glass.
void DrawRainStreak(QPainter& p, QPointF top, double length, double alpha) {
    QPainterPath line;
    line.moveTo(top);
    line.lineTo(top + QPointF(-length * 0.25, length));
    StrokeLine(p, line, WithAlpha(QColor(70, 96, 140), 0.35 * alpha), 2.2);
    StrokeLine(p, line, WithAlpha(QColor(238, 246, 255), 0.9 * alpha), 1.1);
}

void DrawSnowflake(QPainter& p, QPointF centre, double r, double alpha) {
    FillOutlined(p, Circle(centre, r), WithAlpha(Qt::white, alpha),
                 WithAlpha(QColor(110, 130, 170), 0.55 * alpha), 0.6);
}

void DrawSky(QPainter& p, const Weather& w) {
    switch (w.sky) {
        case Sky::None:
            return;
        case Sky::Sun:
            DrawSun(p, kFairSun, kFairSunRadius, kFairSunRays);
            return;
        case Sky::SunSmallClouds:
            DrawSun(p, kFairSun, kFairSunRadius, kFairSunRays);
            DrawCloud(p, SmallCloudOverSun(), QColor(255, 255, 255), QColor(214, 226, 240),
                      QColor(104, 120, 150));
            DrawCloud(p, SmallCloudLeft(), QColor(255, 255, 255), QColor(214, 226, 240),
                      QColor(104, 120, 150));
            return;
        case Sky::CloudOverSun:
            DrawSun(p, kSunBehindWhiteCloud, kHiddenSunRadius, kHiddenSunRays);
            DrawCloud(p, WhiteCloud(), QColor(255, 255, 255), QColor(196, 208, 226), QColor(96, 110, 140));
            return;
        case Sky::Clouds:
            DrawCloud(p, HighCloud(), QColor(214, 218, 228), QColor(150, 158, 176), QColor(80, 88, 110));
            DrawCloud(p, CloudBank(), QColor(246, 248, 252), QColor(180, 190, 208), QColor(90, 100, 126));
            return;
        case Sky::LargeCloud:
        case Sky::LargeCloudWithSun: {
            const bool sun = w.sky == Sky::LargeCloudWithSun;
            if (sun) DrawSun(p, kSunBehindLargeCloud, kSunBehindLargeCloudRadius, kSunBehindLargeCloudRays);
            const CloudColours c = LargeCloudColours(w);
            DrawCloud(p, LargeCloud(), c.top, c.bottom, c.outline);
            // The edge the outline of the large cloud alone (region 140) cuts the sun away along: as dark as
            // every outer edge, so nothing light is left of the sun there.
            if (sun) StrokeLine(p, LargeCloud().Shape(), QColor::fromRgb(kMatte), 2.2);
            return;
        }
    }
}

void DrawFallBehind(QPainter& p, const Weather& w) {
    if (w.fall == Fall::None) return;
    p.save();
    // Falling out of the cloud and inside the jar; nowhere else.
    QPainterPath where = JarInterior();
    if (HasLargeCloud(w.sky)) where = where.united(LargeCloud().Shape());
    p.setClipPath(where);
    const bool rain = w.fall == Fall::Rain || w.fall == Fall::RainAndSnow;
    const bool snow = w.fall == Fall::Snow || w.fall == Fall::RainAndSnow;
    const bool mixed = rain && snow;
    if (rain) {
        int i = 0;
        for (const Streak& s : RainLayout()) {
            if (!mixed || i++ % 2 == 0) DrawRainStreak(p, s.top, s.length);
        }
    }
    if (snow) {
        int i = 0;
        for (const Streak& s : SnowLayout()) {
            if (!mixed || i++ % 2 == 1) DrawSnowflake(p, s.top, s.length);
        }
    }
    p.restore();

    // What lies on the floor.
    p.save();
    p.setClipPath(JarInterior());
    if (w.deepSnow) {
        QPainterPath drift;
        drift.moveTo(10, kJarFloor + 2);
        drift.lineTo(10, 252);
        drift.cubicTo(30, 244, 52, 250, 70, 247);
        drift.cubicTo(88, 244, 112, 243, 128, 248);
        drift.cubicTo(140, 251, 148, 246, 156, 249);
        drift.lineTo(156, kJarFloor + 2);
        drift.closeSubpath();
        FillOutlined(p, drift, VerticalGradient(243, kJarFloor, QColor(255, 255, 255), QColor(196, 214, 238)),
                     QColor(140, 160, 196), 1.0);
    } else if (snow) {
        QPainterPath layer;
        layer.moveTo(10, kJarFloor + 2);
        layer.lineTo(10, 260);
        layer.cubicTo(40, 257, 60, 261, 86, 259);
        layer.cubicTo(110, 257, 130, 261, 156, 259);
        layer.lineTo(156, kJarFloor + 2);
        layer.closeSubpath();
        const QColor low = mixed ? QColor(170, 186, 204) : QColor(200, 216, 238);
        FillOutlined(p, layer,
                     VerticalGradient(257, kJarFloor, mixed ? QColor(226, 232, 240) : Qt::white, low),
                     QColor(130, 150, 186), 0.9);
        if (mixed) {
            p.setPen(Qt::NoPen);
            p.setBrush(WithAlpha(QColor(120, 150, 190), 0.45));
            p.drawEllipse(QPointF(120, 262.5), 14, 1.8);
            p.drawEllipse(QPointF(40, 263), 10, 1.5);
        }
    }
    p.restore();
}

// Runs after the frog is painted. The surface of this lip lies between 256 and 262, that of the
// drift behind the frog between 243 and 252, so the feet appear to stand in the snow.
void DrawFallFront(QPainter& p, const Weather& w) {
    if (!w.deepSnow) return;
    p.save();
    QPainterPath low;
    low.addRect(QRectF(0, 240, kWidth, kJarBottom - 240));
    p.setClipPath(JarOutline().intersected(low));
    QPainterPath lip;
    lip.moveTo(10, kJarBottom);
    lip.lineTo(10, 262);
    lip.cubicTo(40, 258, 70, 262, 90, 259);
    lip.cubicTo(104, 257, 118, 261, 134, 258);
    lip.cubicTo(144, 256, 150, 260, 156, 259);
    lip.lineTo(156, kJarBottom);
    lip.closeSubpath();
    FillOutlined(p, lip, VerticalGradient(256, kJarFloor, QColor(255, 255, 255), QColor(208, 222, 242)),
                 QColor(150, 170, 204), 0.9);
    p.restore();
}

void DrawFog(QPainter& p, const Weather& w) {
    if (!w.fog) return;
    p.save();
    p.setClipPath(JarInterior());
    p.setPen(Qt::NoPen);
    const struct {
        double x, y, rx, ry, a;
    } banks[] = {
        {50, 128, 60, 12, 0.45},
        {120, 150, 56, 12, 0.5},
        {40, 178, 56, 13, 0.5},
        {112, 204, 64, 13, 0.55},
        {60, 232, 70, 14, 0.55},
        {128, 252, 50, 12, 0.5},
        {84, 264, 80, 10, 0.6},
        // Between the banks at 150 and 178, where the frog on the ladder turns, waves and rubs its eyes:
        // every pose of it stays under the same veil.
        {92, 166, 42, 16, 0.4},
    };
    for (const auto& b : banks) {
        QRadialGradient soft(QPointF(b.x, b.y), b.rx);
        soft.setColorAt(0, WithAlpha(QColor(248, 250, 252), b.a));
        soft.setColorAt(0.7, WithAlpha(QColor(240, 244, 246), b.a * 0.6));
        soft.setColorAt(1, WithAlpha(QColor(240, 244, 246), 0.0));
        p.save();
        p.translate(b.x, b.y);
        p.scale(1.0, b.ry / b.rx);
        p.translate(-b.x, -b.y);
        p.setBrush(soft);
        p.drawEllipse(QPointF(b.x, b.y), b.rx, b.rx);
        p.restore();
    }
    p.setBrush(WithAlpha(QColor(236, 240, 242), 0.28));
    p.drawRect(QRectF(0, kRimBottom, kWidth, kJarFloor - kRimBottom + 12));
    p.restore();
}

void DrawBolt(QPainter& p, const Weather& w) {
    if (w.bolt == Bolt::None) return;
    QPainterPath bolt;
    // Out of the cloud down onto the lip, near one end of it.
    const double x0 = w.bolt == Bolt::Right ? 164.0 : 48.0;
    const QPointF points[] = {{x0, 34},     {x0 - 18, 64}, {x0 - 6, 66}, {x0 - 26, 100},
                              {x0 + 4, 60}, {x0 - 8, 58},  {x0 + 8, 34}};
    bolt.moveTo(points[0]);
    for (const QPointF& pt : points) bolt.lineTo(pt);
    const QPointF glowAt(x0 - 8, 66);
    bolt.closeSubpath();
    p.save();
    p.setClipPath(LargeCloud().Shape());
    QRadialGradient glow(glowAt, 34);
    glow.setColorAt(0, WithAlpha(QColor(255, 250, 210), 0.75));
    glow.setColorAt(1, WithAlpha(QColor(255, 250, 210), 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(glowAt, 34, 34);
    FillOutlined(p, bolt, QColor(255, 252, 200), QColor(240, 170, 30), 1.1);
    p.restore();
}

}  // namespace artgen
