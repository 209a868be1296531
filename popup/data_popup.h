// The data popup: a small borderless window beside the frog with the default city's weather (a picture for
// the weather type, location, country, weather text with temperature and unit, and the date of the data).
// The frog window creates it hidden as its own child window, shows it while the pointer rests on the frog and
// sends it the data store whenever the default city is shown (ShowDefaultRecord). User-interface thread.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>

#include "scene/scene_set.h"
#include "scene/text_overlay.h"

class CWeatherDataStore;
class QPainter;

/// The four text lines of the popup over its picture.
class CDataPopupOverlay : public CTextOverlay {
public:
    static constexpr int kLineCount = 4;
    /// The text colour RGB(21, 84, 129).
    static QColor TextColour();
    /// The rectangle of `line` (left, top, right, bottom exclusive as drawn: 10..195 x 10..37, 24..51,
    /// 38..65, 59..86).
    static QRect LineRect(int line);

    /// Initial texts "Ort", "Land", "Vorhersage CF", "Datum".
    CDataPopupOverlay();

    void SetLine(int line, const QString& text);
    const QString& Line(int line) const { return lines_[static_cast<size_t>(line)]; }

    /// Draws lines 0 to 2 in the bold font and line 3 in the regular one, each left-aligned from the top of
    /// its rectangle and cut at its edges, in the text colour, without a background.
    void DrawLines(QPainter& painter) const;

private:
    std::array<QString, kLineCount> lines_;
};

class CDataPopup : public QWidget, public CSceneSet {
    Q_OBJECT
public:
    /// The popup's size: that of its pictures.
    static constexpr QSize kSize{213, 91};
    /// What the popup shows before any record: the picture of "no weather type".
    static constexpr int kNoWeatherType = 276;

    /// A hidden window owned by `owner` (the frog window), placed beside it.
    explicit CDataPopup(QWidget* owner);
    ~CDataPopup() override;

    /// Keeps `store` and shows the default city's record from it (CStaedteWetterDlg/DefaultCity): nothing
    /// changes when there is none or it is not in the store.
    void ShowDefaultRecord(const CWeatherDataStore* store);

    /// Moves the popup next to its owner: to its right, or, near the right or lower screen edge, to its
    /// left and 35 pixels lower.
    void PlaceBesideFrog();

    /// The picture shown for weather type `type` (279 sun ... 276 for every unknown type).
    static int PictureOfWeatherType(int type);

    int WeatherType() const { return m_nWeatherType; }
    const CDataPopupOverlay& Overlay() const { return m_overlay; }

    /// Draws what the popup shows (picture, then the lines) into `painter`; paintEvent uses it, tests too.
    void Render(QPainter& painter);

    /// Receives the popup's mouse moves with their point in the popup's own coordinates (not converted):
    /// the owner handles them as its own.
    std::function<void(QPoint popupPoint)> forwardMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_nWeatherType = kNoWeatherType;
    CDataPopupOverlay m_overlay;
    QImage rendered_;  // what Render drew for the current record, at the screen's pixel ratio
    const CWeatherDataStore* m_pDataStore = nullptr;
    bool manualDrag_ = false;
    QPoint dragOffset_;
};
