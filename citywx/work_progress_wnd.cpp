#include "citywx/work_progress_wnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "settings/settings_catalogue.h"

namespace {

constexpr int kMessageLines = 2;
constexpr int kMessageWidth = 290;
constexpr int kMaxMessageLength = 511;
constexpr int kEdge = 2;  // the width and height of a window edge the layout reserves room for
const char* const kCancelLabel = " Cancel ";

constexpr int kBorder = 1;  // the window's own frame around caption and client area

int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The caption the window draws itself. A window manager that gives a dialog its title bar adds a close box
// and more (openbox does so whatever the Motif hints ask for), and this window has none; so the window
// manager draws no frame, and this strip shows the window title. Dragging it moves the window.
class ProgressCaption final : public QWidget {
public:
    explicit ProgressCaption(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("caption"));
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
    }
    int Height() const { return fontMetrics().height() + 4; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
        painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
        const QRect text = rect().adjusted(4, 0, -4, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, text.width()));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        QWindow* handle = window()->windowHandle();
        dragging_ = !(handle && handle->startSystemMove());
        grabbed_ = event->globalPosition().toPoint() - window()->pos();
    }
    // Without a window manager that moves windows, by hand while the button is held.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragging_ && (event->buttons() & Qt::LeftButton))
            window()->move(event->globalPosition().toPoint() - grabbed_);
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

private:
    bool dragging_ = false;
    QPoint grabbed_;
};

}  // namespace

CWorkProgressWnd::CWorkProgressWnd(QWidget* owner, const QString& title, bool smooth)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      caption_(new ProgressCaption(this)),
      client_(new QWidget(this)),
      message_(new QLabel(client_)),
      bar_(new QProgressBar(client_)),
      owner_(owner),
      m_strTitle(title) {
    setObjectName(QStringLiteral("CWorkProgressWnd"));
    setWindowTitle(title);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::BusyCursor);
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);
    client_->setObjectName(QStringLiteral("client"));

    message_->setObjectName(QStringLiteral("11"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(false);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setFont(QApplication::font("QMessageBox"));
    bar_->setObjectName(QStringLiteral("12"));
    bar_->setTextVisible(false);
    bar_->setRange(m_nLower, m_nUpper);
    bar_->setValue(0);
    // Qt's styles draw one kind of bar; a smooth one is the default look, so the flag asks for nothing more.
    Q_UNUSED(smooth);

    SizeWindow(kMessageLines, kMessageWidth);
    PlaceWindow();
    ShowWindow();
}

CWorkProgressWnd::~CWorkProgressWnd() {
    if (m_bRememberPosition) {
        // pos() is the corner of the window frame, the same corner that move() takes in
        // PlaceWindow, so the window does not creep from run to run.
        settings::WriteInt(settings::kProgressX, pos().x());
        settings::WriteInt(settings::kProgressY, pos().y());
    }
}

void CWorkProgressWnd::SizeWindow(int lines, int messageWidth) {
    const QFontMetrics metrics(message_->font());
    const QRect messageRect(10, 10, messageWidth, lines * metrics.height());
    // Room for a cancel button right of the bar; no button is made, the space stays empty.
    const QString label = QString::fromLatin1(kCancelLabel) + QStringLiteral("  ");
    const QSize button(metrics.horizontalAdvance(label) + 4 * kEdge, metrics.height() + 3 * kEdge);
    const int right = messageRect.left() + messageRect.width();
    const QRect buttonRect(right - button.width(), messageRect.top() + messageRect.height() + 10,
                           button.width(), button.height());
    const QRect barRect(10, buttonRect.top() + kEdge, std::max(0, buttonRect.left() - 10 - 10),
                        buttonRect.height() - 2 * kEdge);
    message_->setGeometry(messageRect);
    bar_->setGeometry(barRect);
    const QSize client(messageWidth + 20, messageRect.height() + button.height() + 30);
    const int captionHeight = static_cast<ProgressCaption*>(caption_)->Height();
    caption_->setGeometry(kBorder, kBorder, client.width(), captionHeight);
    client_->setGeometry(kBorder, kBorder + captionHeight, client.width(), client.height());
    setFixedSize(client.width() + 2 * kBorder, client.height() + captionHeight + 2 * kBorder);
}

void CWorkProgressWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Active, QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CWorkProgressWnd::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowTitleChange) caption_->update();
    QWidget::changeEvent(event);
}

void CWorkProgressWnd::closeEvent(QCloseEvent* event) {
    // No close box: a close request from the window manager (its key or menu) is refused.
    if (event->spontaneous()) event->ignore();
}

QPoint CWorkProgressWnd::ChoosePosition(int storedX, int storedY, const QSize& size,
                                        const QList<QRect>& screens, const QRect& primary,
                                        const QRect* owner) {
    if (storedX >= 0 && storedY >= 0) {
        const QRect window(QPoint(storedX, storedY), size);
        for (const QRect& screen : screens) {
            if (screen.intersects(window)) return window.topLeft();
        }
    }
    const QRect around = owner ? *owner : primary;
    return {around.left() + (around.width() - size.width()) / 2,
            around.top() + (around.height() - size.height()) / 2};
}

void CWorkProgressWnd::PlaceWindow() {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->geometry();
    const QScreen* primaryScreen = QGuiApplication::primaryScreen();
    const QRect primary = primaryScreen ? primaryScreen->geometry() : QRect(0, 0, 1024, 768);
    QRect ownerRect;
    if (owner_ && owner_->isVisible()) ownerRect = owner_->frameGeometry();
    move(ChoosePosition(settings::ReadInt(settings::kProgressX), settings::ReadInt(settings::kProgressY),
                        size(), screens, primary, ownerRect.isValid() ? &ownerRect : nullptr));
}

void CWorkProgressWnd::ShowWindow() {
    if (!isVisible()) show();
}

void CWorkProgressWnd::HideWindow() {
    if (isVisible()) hide();
}

void CWorkProgressWnd::SetRange(int lower, int upper, int step) {
    bar_->setRange(lower, upper);
    m_nLower = lower;
    m_nUpper = upper;
    m_nStep = step;
}

void CWorkProgressWnd::SetMessage(const QString& text) {
    message_->setText(text.left(kMaxMessageLength));
}

QString CWorkProgressWnd::MessageText() const {
    return message_->text();
}

int CWorkProgressWnd::Step() {
    ShowWindow();
    return SetPosition(ClampToInt(static_cast<long long>(m_nPosition) + m_nStep));
}

// Divides towards zero: 3 in 0 ... 8 gives 300 / 8 = 37. The result can still leave int when the
// range is narrow: 30000000 in 0 ... 1 gives 3000000000, cut to 2147483647.
int CWorkProgressWnd::PercentOf(int position, int lower, int upper) {
    if (upper <= lower) return 0;
    // In 64 bits: position * 100 overflows an int long before the bar's range ends.
    return ClampToInt(static_cast<long long>(position) * 100 / (static_cast<long long>(upper) - lower));
}

int CWorkProgressWnd::SetPosition(int position) {
    ShowWindow();
    m_nPosition = position;
    const int percent = PercentOf(position, m_nLower, m_nUpper);
    // m_nLastPercent starts at 0, so the caption keeps the bare title until the percentage first
    // differs from 0; in 0 ... 1000 that is position 10.
    if (percent != m_nLastPercent) {
        m_nLastPercent = percent;
        setWindowTitle(QStringLiteral("%1 [%2%]").arg(m_strTitle).arg(percent));
    }
    // The bar holds positions inside its range, as a native bar does.
    const int previous = m_nBarPosition;
    // std::clamp requires lower <= upper; this form also takes a reversed range and yields its
    // lower end: in 10 ... 5, position 7 gives 10.
    m_nBarPosition = std::min(std::max(position, m_nLower), std::max(m_nLower, m_nUpper));
    bar_->setValue(m_nBarPosition);
    return previous;
}

void CWorkProgressWnd::PumpPendingMessages(bool cancelOnEscape) {
    // An event handled during the pump may ask for a pump itself; m_bPumping turns that inner call
    // away, so the filter is installed and removed once.
    if (m_bCancelled || m_bPumping) return;
    m_bPumping = true;
    m_bCancelOnEscape = cancelOnEscape;
    m_bQuitInPump = false;
    qApp->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    m_bPumping = false;
    if (m_bQuitInPump) {
        // Handed on: the event loop the work returns to takes it and ends the application.
        m_bQuitRequested = true;
        // Posted after processEvents has returned and the filter is gone; posted from within the
        // filter, the same pump could pick it up again.
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    }
}

bool CWorkProgressWnd::eventFilter(QObject* watched, QEvent* event) {
    if (!m_bPumping) return false;
    if (event->type() == QEvent::Quit && watched == qApp) {
        m_bQuitInPump = true;
        return true;  // posted again once the pump returns
    }
    // Qt can offer one key press to several objects in turn, the window and then its widgets, and
    // the filter sees each delivery; testing m_bCancelled keeps Cancel to the first.
    if (event->type() == QEvent::KeyPress && m_bCancelOnEscape && !m_bCancelled &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Cancel();
    }
    return false;  // the key itself is handled as usual
}

void CWorkProgressWnd::Cancel() {
    m_bCancelled = true;
    HideWindow();
    // Climbs from window to window: for an owner inside a dialog that belongs to the main window,
    // window() gives the dialog and the loop goes on to the main window, which has no parent.
    QWidget* main = owner_ ? owner_->window() : nullptr;
    while (main && main->parentWidget()) main = main->parentWidget()->window();
    if (main) {
        main->raise();
        main->activateWindow();
    }
}
