#include "tools/artgen/composites.h"

#include <QPainter>
#include <algorithm>

#include "scene/scene_table_data.h"
#include "tools/artgen/layout.h"
#include "tools/artgen/letters.h"
#include "tools/artgen/paint_kit.h"

namespace artgen {
namespace {

using namespace layout;

const QColor kSheetInk(40, 44, 52);

void Label(QPainter& p, const QString& text, QPointF at, double cap = 8.0) {
    StrokeLine(p, TextStrokes(text, at, cap), kSheetInk, 1.3);
}

void Checkerboard(QPainter& p, const QRect& area) {
    for (int y = area.top(); y < area.bottom(); y += 6) {
        for (int x = area.left(); x < area.right(); x += 6) {
            p.fillRect(QRect(x, y, 6, 6),
                       ((x / 6 + y / 6) % 2) ? QColor(204, 204, 204) : QColor(250, 250, 250));
        }
    }
}

// The screen after the program's draws up to frame `index`: the last full picture at or before it (the
// group's start picture for scenes made only of cut-outs), the strip of picture 187, then the cut-outs after.
QImage Screen(const scene_table::SceneSpec& scene, int index, const PictureLookup& picture) {
    QImage screen(kWidth, 333, QImage::Format_RGB32);
    screen.fill(QColor(0, 0, 0));
    QPainter p(&screen);
    const auto& frames = scene.frames;
    int base = index;
    while (base > 0 && frames[static_cast<size_t>(base)].width < 0) --base;
    if (frames[static_cast<size_t>(base)].width < 0) {
        const scene_table::SceneSpec* start = scene_table::FindScene(scene_table::GroupStartOf(scene.id));
        p.drawImage(QPoint(0, 0), picture(start->frames[0].picture),
                    QRect(0, 0, kWidth, scene_table::kFullHeight));
    } else {
        p.drawImage(QPoint(0, 0), picture(frames[static_cast<size_t>(base)].picture),
                    QRect(0, 0, kWidth, scene_table::kFullHeight));
    }
    p.drawImage(QPoint(0, kStripTop), picture(scene_table::kBackgroundPicture),
                QRect(0, kStripTop, kWidth, kHeight - kStripTop));
    for (int i = base; i <= index; ++i) {
        const auto& f = frames[static_cast<size_t>(i)];
        if (f.width < 0) p.drawImage(QPoint(f.x, f.y), picture(f.picture));
    }
    return screen;
}

// A sample reading, drawn where and as the program draws it: 12 degrees C.
void SampleThermometer(QPainter& p) {
    const QColor box = QColor::fromRgb(kThermoPlate);
    const QString unit = QStringLiteral("°C"), value = QStringLiteral("12");
    const double cap = 7.0;
    for (const auto& [text, top] : {std::pair{unit, 143.0}, std::pair{value, 155.0}}) {
        const double w = TextWidth(text, cap);
        const QRectF r(kThermoAxis - w / 2 - 1.5, top, w + 3, 10);
        p.fillRect(r, box);
        StrokeLine(p, TextStrokes(text, QPointF(r.left() + 1.5, top + 8.5), cap), Qt::black, 1.0);
    }
    // The scale starts at -40 degrees with 0.7625 px per degree: (12 + 40) * 0.7625 = 39.65, cut
    // to 39. The rectangle hangs from 238 - 39 = 199, so its foot stays at 238 for each value.
    const int bar = static_cast<int>((12 + 40) * 0.7625);
    p.setPen(QPen(QColor(193, 2, 26), 1));
    p.setBrush(Qt::NoBrush);
    // Without antialiasing the 1 px pen fills whole pixels, and a rectangle of width 1 becomes a
    // solid bar two pixels wide.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawRect(164, 238 - bar, 1, bar);
    p.setRenderHint(QPainter::Antialiasing, true);
}

}  // namespace

QImage SceneComposite(int sceneId, int frameIndex, const QRegion& region, const PictureLookup& picture,
                      const PictureLookup& button) {
    const scene_table::SceneSpec* scene = scene_table::FindScene(sceneId);
    QImage screen = Screen(*scene, frameIndex, picture);
    {
        // This painter lives in its own block so that it has finished with `screen` before the
        // image is drawn into `out`. The button lookup takes 0, 1 and 2 here, not picture ids.
        QPainter p(&screen);
        p.setRenderHint(QPainter::Antialiasing, true);
        SampleThermometer(p);
        p.drawImage(kCityButton.topLeft(), button(0));
        p.drawImage(kOptionsButton.topLeft(), button(1));
        p.drawImage(kExitButton.topLeft(), button(2));
    }
    QImage out(screen.size(), QImage::Format_RGB32);
    QPainter p(&out);
    Checkerboard(p, out.rect());
    // Set after the checkerboard, so the board fills the whole image and the screen covers it
    // inside the region.
    p.setClipRegion(region);
    p.drawImage(0, 0, screen);
    return out;
}

QImage SceneStrip(int sceneId, const QRegion& region, const PictureLookup& picture,
                  const PictureLookup& button) {
    const scene_table::SceneSpec* scene = scene_table::FindScene(sceneId);
    const int n = static_cast<int>(scene->frames.size());
    QImage out((kWidth + 6) * n + 6, 333 + 26, QImage::Format_RGB32);
    out.fill(QColor(236, 238, 242));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < n; ++i) {
        const int x = 6 + i * (kWidth + 6);
        p.drawImage(x, 6, SceneComposite(sceneId, i, region, picture, button));
        Label(p, QString::number(scene->frames[static_cast<size_t>(i)].picture), QPointF(x + 2, 333 + 20));
    }
    return out;
}

QImage ContactSheet(const std::vector<int>& ids, const PictureLookup& picture) {
    // Lay the pictures out in rows of at most `width` px, each with its id beneath.
    const int width = 1500, gap = 8, label = 14;
    struct Placed {
        int id;
        QPoint at;
    };
    std::vector<Placed> placed;
    auto groupOf = [&picture](int id) {
        return picture(id).width() == kWidth ? 0 : (id >= 273 && id <= 280 ? 2 : 1);
    };
    std::vector<int> ordered = ids;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&groupOf](int a, int b) { return groupOf(a) < groupOf(b); });
    int x = gap, y = gap, rowHeight = 0;
    int lastGroup = -1;
    for (int id : ordered) {
        const QImage img = picture(id);
        const int group = groupOf(id);
        if ((group != lastGroup && lastGroup >= 0) || x + img.width() + gap > width) {
            x = gap;
            y += rowHeight + label + gap + (group != lastGroup ? gap * 2 : 0);
            rowHeight = 0;
        }
        lastGroup = group;
        placed.push_back({id, QPoint(x, y)});
        x += img.width() + gap;
        rowHeight = std::max(rowHeight, img.height());
    }
    QImage sheet(width, y + rowHeight + label + gap, QImage::Format_RGB32);
    sheet.fill(QColor(236, 238, 242));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const Placed& item : placed) {
        const QImage img = picture(item.id);
        p.drawImage(item.at, img);
        Label(p, QString::number(item.id), QPointF(item.at.x() + 1, item.at.y() + img.height() + 11));
    }
    return sheet;
}

}  // namespace artgen
