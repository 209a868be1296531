#include "popup/data_popup.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "settings/settings_catalogue.h"
#include "weather/display_text.h"
#include "weather/weather_data_store.h"

QColor CDataPopupOverlay::TextColour() {
    return QColor(21, 84, 129);
}

QRect CDataPopupOverlay::LineRect(int line) {
    static constexpr int kTops[kLineCount] = {10, 24, 38, 59};
    return QRect(QPoint(10, kTops[line]), QPoint(194, kTops[line] + 26));
}

CDataPopupOverlay::CDataPopupOverlay()
    : lines_{QStringLiteral("Ort"), QStringLiteral("Land"), QStringLiteral("Vorhersage CF"),
             QStringLiteral("Datum")} {}

void CDataPopupOverlay::SetLine(int line, const QString& text) {
    if (line >= 0 && line < kLineCount) lines_[static_cast<size_t>(line)] = text;
}

void CDataPopupOverlay::DrawLines(QPainter& painter) const {
    painter.save();
    painter.setPen(TextColour());
    painter.setBackgroundMode(Qt::TransparentMode);
    for (int line = 0; line < kLineCount; ++line) {
        painter.setFont(line < 3 ? BoldFont().Font() : RegularFont().Font());
        const QRect rect = LineRect(line);
        painter.setClipRect(rect);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, lines_[static_cast<size_t>(line)]);
    }
    painter.restore();
}

CDataPopup::CDataPopup(QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("301"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFixedSize(kSize);
    PlaceBesideFrog();
}

CDataPopup::~CDataPopup() = default;

int CDataPopup::PictureOfWeatherType(int type) {
    switch (type) {
        case 1:
            return 279;
        case 2:
            return 275;
        case 3:
            return 280;
        case 4:
            return 276;
        case 5:
        case 9:
            return 277;
        case 6:
        case 8:
        case 10:
        case 12:
            return 278;
        case 7:
            return 273;
        case 11:
            return 274;
        default:
            return 276;
    }
}

void CDataPopup::ShowDefaultRecord(const CWeatherDataStore* store) {
    m_pDataStore = store;
    if (!store) return;
    const int id = settings::ReadInt(settings::kDefaultCity);
    if (id == -1) return;
    const int i = store->FindLocationId(id);
    if (i == -1 || i >= store->GetCount()) return;
    m_overlay.SetLine(1, DataTextToQString(store->GetCountry(i)));
    m_overlay.SetLine(0, DataTextToQString(store->GetLocation(i)));
    m_overlay.SetLine(2, DataTextToQString(store->GetWeatherText(i)));
    m_overlay.SetLine(3, DataTextToQString(store->GetDate()));
    m_nWeatherType = store->GetWeatherTypeId(i);
    rendered_ = QImage();
    update();
}

void CDataPopup::PlaceBesideFrog() {
    const QWidget* frog = parentWidget();
    if (!frog) return;
    const QRect f = frog->frameGeometry();
    const QScreen* screen = frog->screen() ? frog->screen() : QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int w = kSize.width(), h = kSize.height();
    const int bottom = f.top() + f.height();  // exclusive, as the window rectangle's bottom
    int x = f.left() + w - 30;
    int y = bottom - h - 75;
    if (x > s.left() + s.width() - w || y > s.top() + s.height() - h) {
        x = f.left() - w + 13;
        y = bottom - h - 40;
    }
    move(x, y);
}

void CDataPopup::Render(QPainter& painter) {
    Pictures().Get(PictureOfWeatherType(m_nWeatherType)).Draw(painter, QPoint(0, 0));
    m_overlay.DrawLines(painter);
}

void CDataPopup::paintEvent(QPaintEvent*) {
    // Each show repaints the whole popup, and the pointer may cross the frog's edge many times a second:
    // the picture with its lines is drawn once for each record and then copied.
    const qreal ratio = devicePixelRatioF();
    if (rendered_.isNull() || rendered_.devicePixelRatio() != ratio) {
        rendered_ = QImage((QSizeF(kSize) * ratio).toSize(), QImage::Format_RGB32);
        rendered_.setDevicePixelRatio(ratio);
        QPainter picture(&rendered_);
        picture.setRenderHint(QPainter::SmoothPixmapTransform);
        Render(picture);
        Pictures().Clear();  // drawn: the decoded picture is not needed until the record changes
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), rendered_);
}

void CDataPopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    QWindow* window = windowHandle();
    if (!window || !window->startSystemMove()) {
        manualDrag_ = true;
        dragOffset_ = event->globalPosition().toPoint() - pos();
    }
}

void CDataPopup::mouseMoveEvent(QMouseEvent* event) {
    if (manualDrag_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset_);
    if (forwardMouseMove) forwardMouseMove(event->position().toPoint());
}

void CDataPopup::mouseReleaseEvent(QMouseEvent*) {
    manualDrag_ = false;
}
