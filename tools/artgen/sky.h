// The weather around and inside the jar: sun, clouds, rain, snow, fog and lightning. Each sky has an outline
// (the part of the window outline beyond the jar) made from the same shapes it is painted from. Skies that
// share a cut-out are built so that they agree inside its rectangle: the sun and the lightning stay clear of
// the frog's rectangles, rain and snow fall in the same places whatever the sky. Pure functions; any thread.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <initializer_list>
#include <vector>

#include "tools/artgen/jar.h"

namespace artgen {

enum class Sky {
    None,               ///< no weather: nothing above the jar
    Sun,                ///< the sun above the jar
    SunSmallClouds,     ///< the sun with two small clouds
    CloudOverSun,       ///< a white cloud in front of the sun
    Clouds,             ///< clouds reaching the top of the window
    LargeCloud,         ///< a large cloud resting on the jar
    LargeCloudWithSun,  ///< the large cloud with the sun behind it
};

enum class Fall { None, Rain, Snow, RainAndSnow };
enum class Bolt { None, Left, Right };

struct Weather {
    Sky sky = Sky::None;
    Fall fall = Fall::None;
    Bolt bolt = Bolt::None;
    bool fog = false;       ///< fog filling the jar
    bool deepSnow = false;  ///< snow lying deep on the jar floor
};

/// The shapes of this sky beyond the jar (empty for Sky::None). Fog stays inside the glass: narrow banks
/// beside the jar, cut flat by the window's edge and the thermometer, read as broken bits of the outline.
QPainterPath SkyOutline(Sky sky);

/// What the glass shows behind the jar in this weather.
GlassTint TintFor(const Weather& weather);

/// Sun and clouds: everything that lies behind the jar.
void DrawSky(QPainter& p, const Weather& weather);
/// Rain and snow seen through the glass, behind the frog, and snow or slush on the floor.
void DrawFallBehind(QPainter& p, const Weather& weather);
/// Snow lying in front of the frog's feet.
void DrawFallFront(QPainter& p, const Weather& weather);
/// Fog in front of everything inside the jar.
void DrawFog(QPainter& p, const Weather& weather);
/// The lightning bolt, inside the cloud's outline.
void DrawBolt(QPainter& p, const Weather& weather);

/// A cloud made of round puffs over a flat-bottomed body.
struct Cloud {
    struct Puff {
        double x, y, r;
    };
    std::vector<Puff> puffs;
    QRectF body;
    /// The cloud's outline, without holes between the puffs.
    QPainterPath Shape() const;
};

/// A cloud from (x, y, r) triples and a body.
Cloud MakeCloud(std::initializer_list<double> puffs, QRectF body = QRectF());

// Parts shared with the popup pictures and the buttons.
void DrawSun(QPainter& p, QPointF centre, double radius, double rayOut, double alpha = 1.0);
/// Each puff shaded on its own (upper puffs behind lower ones), the whole outlined.
void DrawCloud(QPainter& p, const Cloud& cloud, const QColor& top, const QColor& bottom,
               const QColor& outline, double alpha = 1.0);
void DrawRainStreak(QPainter& p, QPointF top, double length, double alpha = 1.0);
void DrawSnowflake(QPainter& p, QPointF centre, double r, double alpha = 1.0);

}  // namespace artgen
