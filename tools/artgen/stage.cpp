#include "tools/artgen/stage.h"

#include "tools/artgen/jar.h"
#include "tools/artgen/layout.h"
#include "tools/artgen/paint_kit.h"
#include "tools/artgen/thermometer.h"

namespace artgen {

using namespace layout;

namespace {

// The dark edge inside the outline: pixels on the outline (at least half inside) come out dark, so the 1-bit
// window shape never shows a light fringe.
constexpr double kEdgeWidth = 2.2;

QPainterPath PictureRect() {
    QPainterPath r;
    r.addRect(QRectF(0, 0, kWidth, kHeight));
    return r;
}

}  // namespace

QPainterPath FixedOutline() {
    return JarOutline().united(BaseOutline()).united(ThermometerOutline()).simplified();
}

QPainterPath SceneOutline(const SceneArt& art) {
    QPainterPath outline = FixedOutline().united(SkyOutline(art.weather.sky));
    if (art.frog.atRim) outline = outline.united(FrogHeadOutline(art.frog));
    return outline.intersected(PictureRect()).simplified();
}

void ApplyMatte(QImage& image, const QPainterPath& outline) {
    QPainter p;
    BeginPainting(p, image);
    const QColor matte = QColor::fromRgb(kMatte);
    QPainterPath outside;
    // The rectangle reaches 4 pixels past the image on each side, so its own smoothed edge stays
    // out of the picture.
    outside.addRect(QRectF(-4, -4, image.width() + 8, image.height() + 8));
    outside = outside.subtracted(outline);
    p.setPen(Qt::NoPen);
    p.setBrush(matte);
    p.drawPath(outside);
    // The stroke is centred on the outline, so half of its width, 1.1, darkens the inside.
    StrokeLine(p, outline, matte, kEdgeWidth);
    p.end();
}

QImage RenderScene(const SceneArt& art) {
    QImage image = NewCanvas(kWidth, kHeight, kMatte);
    {
        QPainter p;
        BeginPainting(p, image);
        const Weather& w = art.weather;
        DrawSky(p, w);
        DrawJarBack(p, TintFor(w));
        DrawFallBehind(p, w);
        DrawLadder(p);
        DrawPlant(p);
        DrawFrog(p, art.frog);
        DrawFallFront(p, w);
        DrawFog(p, w);
        DrawJarFront(p);
        DrawFrogOverRim(p, art.frog, kRimTop + 2);
        DrawThermometer(p);
        DrawBase(p);
        DrawBolt(p, w);
        // ApplyMatte opens a painter of its own, and an image can have only one active at a time.
        p.end();
    }
    ApplyMatte(image, SceneOutline(art));
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace artgen
