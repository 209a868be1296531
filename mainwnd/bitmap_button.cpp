#include "mainwnd/bitmap_button.h"

#include <QPainter>

#include "platform/picture.h"
#include "platform/resources.h"

namespace {

QPixmap LoadBitmap(const QString& id) {
    return QPixmap::fromImage(platform::LoadResourceImage(platform::ResourceKind::Bitmap, id));
}

}  // namespace

CBitmapButton::CBitmapButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CBitmapButton::AutoLoad(const QString& stem) {
    setText(stem);
    up_ = LoadBitmap(stem + QLatin1Char('U'));
    down_ = LoadBitmap(stem + QLatin1Char('D'));
    // A missing down picture is no failure: paintEvent then shows the up picture while pressed.
    if (up_.isNull()) return false;
    resize(up_.size());
    return true;
}

QSize CBitmapButton::sizeHint() const {
    return up_.isNull() ? QSize(18, 20) : up_.size();
}

void CBitmapButton::paintEvent(QPaintEvent*) {
    const QPixmap& picture = isDown() && !down_.isNull() ? down_ : up_;
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}
