#include "links/hyper_link.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "links/hyper_link_thread.h"

QColor CHyperLink::LinkColour() {
    return QColor(0, 0, 255);
}
QColor CHyperLink::ActiveColour() {
    return QColor(0, 128, 128);
}

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent) {
    Init();
}

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    Init();
}

CHyperLink::~CHyperLink() = default;

// Both constructors end here; m_nStyle already holds its default, since member initialisers run
// before a constructor's body.
void CHyperLink::Init() {
    // Keeps QLabel from guessing at rich text, so that markup characters in a text or an address
    // are shown as they are.
    setTextFormat(Qt::PlainText);
    setFocusPolicy((m_nStyle & kFocusOnClick) ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(GetHandCursor());
    ApplyColour();
}

QCursor CHyperLink::GetHandCursor() {
    return QCursor(Qt::PointingHandCursor);
}

// Must follow each change of m_bActive, since painting reads only the palette. The other palette
// roles are kept.
void CHyperLink::ApplyColour() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, m_bActive ? ActiveColour() : LinkColour());
    setPalette(colours);
}

QString CHyperLink::SetURL(const QString& url) {
    QString previous = m_strURL;
    m_strURL = url;
    // Only the address changes here, never the visible text. An unbound link is left alone because
    // PreSubclassWindow does the same two steps later.
    if (m_bBound) {
        PositionWindow();
        setToolTip(m_strURL);
    }
    return previous;
}

void CHyperLink::SetPicture(const QPixmap& picture) {
    // Set even for a null picture, so sizing and painting take the picture branch and the text
    // stays hidden.
    m_bPicture = true;
    m_picture = picture;
    updateGeometry();
    if (m_bBound) PositionWindow();
    update();
}

void CHyperLink::GotoURL() {
    CHyperLinkThread::Begin(m_strURL);
}

void CHyperLink::PreSubclassWindow() {
    if (m_bBound) return;
    m_bBound = true;
    // With only one of the two given, the other is copied from it; with both given, neither
    // changes.
    if (m_strURL.isEmpty()) m_strURL = text();
    if (text().isEmpty()) setText(m_strURL);
    QFont linkFont = font();
    linkFont.setUnderline((m_nStyle & kUnderline) != 0);
    setFont(linkFont);
    PositionWindow();
    setToolTip(m_strURL);
}

void CHyperLink::PositionWindow() {
    if (!(m_nStyle & kAutoSize)) return;
    // What frame and margins add around the contents: taken off before fitting and put back into
    // newSize.
    const QSize border = size() - contentsRect().size();
    QSize extent;
    if (m_bPicture) {
        if (m_picture.isNull()) return;  // nothing to fit: the link keeps its place and stays clickable
        extent = m_picture.deviceIndependentSize().toSize();
    } else {
        extent = QFontMetrics(font()).size(0, text());
    }
    // Edges as left/top inclusive, right/bottom exclusive, so halving the slack keeps a centred link centred.
    const QRect window = geometry();
    int left = window.x();
    int top = window.y();
    int right = left + window.width() - border.width();
    int bottom = top + window.height() - border.height();

    // In a right-to-left layout this swaps left and right, so the branches below deal with edges
    // as seen on screen.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (align & Qt::AlignVCenter) {
        const int dy = (bottom - top - extent.height()) / 2;
        top += dy;
        bottom -= dy;
    } else {
        bottom = top + extent.height();
    }
    if (align & Qt::AlignHCenter) {
        // Contents 100 wide and a text 61 wide leave a slack of 39: dx is 19, both edges move in
        // by 19 and the width becomes 62. An odd slack thus leaves one spare pixel.
        const int dx = (right - left - extent.width()) / 2;
        left += dx;
        right -= dx;
    } else if (align & Qt::AlignRight) {
        left = right - extent.width();
    } else {
        right = left + extent.width();
    }
    const QSize newSize(right - left + border.width(), bottom - top + border.height());
    // Fixed, so that a layout keeps the link at its text's size and places it by its alignment.
    setFixedSize(newSize);
    setGeometry(QRect(QPoint(left, top), newSize));
    update();
}

// A null picture leaves just the frame.
QSize CHyperLink::sizeHint() const {
    if (!m_bPicture) return QLabel::sizeHint();
    const QSize frame = size() - contentsRect().size();
    return (m_picture.isNull() ? QSize(0, 0) : m_picture.deviceIndependentSize().toSize()) + frame;
}

QSize CHyperLink::minimumSizeHint() const {
    return m_bPicture ? sizeHint() : QLabel::minimumSizeHint();
}

void CHyperLink::showEvent(QShowEvent* event) {
    if (!m_bBound) PreSubclassWindow();
    QLabel::showEvent(event);
}

// QLabel would draw the text, so a picture link draws only the frame and its picture.
void CHyperLink::paintEvent(QPaintEvent* event) {
    if (!m_bPicture) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    if (m_picture.isNull()) return;
    // Sizes are in device-independent pixels: a picture 200 pixels wide with a ratio of 2 takes up
    // 100.
    const QRect target = QStyle::alignedRect(layoutDirection(), alignment(),
                                             m_picture.deviceIndependentSize().toSize(), contentsRect());
    painter.drawPixmap(target, m_picture);
}

void CHyperLink::enterEvent(QEnterEvent* event) {
    m_bHover = true;
    QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event) {
    m_bHover = false;
    QLabel::leaveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    if (m_nStyle & kFocusOnClick) setFocus(Qt::MouseFocusReason);
    // The state outlasts the release; focusOutEvent is what clears it.
    m_bActive = true;
    ApplyColour();
    event->accept();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // Qt delivers the release to the pressed widget wherever it happens; a release off the link (the user
    // changed their mind) opens nothing.
    if (m_bActive && rect().contains(event->position().toPoint())) GotoURL();
    event->accept();
}

void CHyperLink::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // A held Space would otherwise open one browser window per key repeat.
        if (!event->isAutoRepeat()) GotoURL();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CHyperLink::focusInEvent(QFocusEvent* event) {
    m_bActive = true;
    ApplyColour();
    QLabel::focusInEvent(event);
}

// Clearing m_bActive also cancels a press in progress: a release after the focus has gone opens
// nothing.
void CHyperLink::focusOutEvent(QFocusEvent* event) {
    m_bActive = false;
    m_bHover = false;
    ApplyColour();
    QLabel::focusOutEvent(event);
}
