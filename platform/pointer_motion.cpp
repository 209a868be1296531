#include "platform/pointer_motion.h"

#include <QtGui/qguiapplication_platform.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtMath>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace platform {
namespace {

constexpr char kNoXi2[] = "QT_XCB_NO_XI2";
constexpr uint16_t kButtonMask = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 |
                                 XCB_KEY_BUT_MASK_BUTTON_3 | XCB_KEY_BUT_MASK_BUTTON_4 |
                                 XCB_KEY_BUT_MASK_BUTTON_5;

xcb_connection_t* Connection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

CorePointerEvents::CorePointerEvents() {
    if (qEnvironmentVariableIsSet(kNoXi2)) return;
    set_ = qputenv(kNoXi2, "1");
}

void CorePointerEvents::Done() {
    if (set_) qunsetenv(kNoXi2);
    set_ = false;
}

PointerMotion::PointerMotion(QWidget* window, Matters matters)
    : QObject(window), window_(window), matters_(std::move(matters)) {
    question_.setSingleShot(true);
    question_.setInterval(kQuestionPeriod);
    connect(&question_, &QTimer::timeout, this, [this] { Ask(false); });
    xcb_connection_t* connection = Connection();
    if (!connection || !window_) return;
    windowId_ = static_cast<uint32_t>(window_->winId());
    std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, windowId_),
                                        nullptr));
    // With XInput2 Qt selects no core motion on its windows: then there is nothing to hint.
    if (!attributes || !(attributes->your_event_mask & XCB_EVENT_MASK_POINTER_MOTION)) return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_POINTER_MOTION_HINT;
    xcb_change_window_attributes(connection, windowId_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    active_ = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PointerMotion::~PointerMotion() {
    if (active_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool PointerMotion::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    const bool synthetic = (event->response_type & 0x80) != 0;
    if (type == XCB_MOTION_NOTIFY && !synthetic) {
        const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (motion->event != windowId_) return false;
        lastHint_ = QPoint(motion->event_x, motion->event_y);
        lastTime_ = motion->time;
        if (motion->state & kButtonMask) {
            Ask(true);  // a drag: the next motion may come at once
        } else if (!question_.isActive()) {
            question_.start();
        }
    } else if (type == XCB_LEAVE_NOTIFY) {
        const auto* leave = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
        if (leave->event == windowId_) question_.stop();
    }
    return false;  // Qt handles every event as usual
}

void PointerMotion::Ask(bool dragging) {
    xcb_connection_t* connection = Connection();
    if (!connection) return;
    ++questions_;
    std::unique_ptr<xcb_query_pointer_reply_t, FreeDeleter> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, windowId_), nullptr));
    if (!pointer || !pointer->same_screen || !window_ || !window_->isVisible()) return;
    const QPoint at(pointer->win_x, pointer->win_y);
    if (at == lastHint_) return;  // Qt knows this position
    // A drag follows the pointer wherever it is, while the button is still held (else its release comes).
    if (dragging) {
        if (pointer->mask & kButtonMask) HandToQt(*pointer);
        return;
    }
    // Otherwise only a position on the window as the pointer finds it (inside its outline): elsewhere the
    // pointer belongs to another window, and Qt had its leave.
    const QWindow* native = window_->windowHandle();
    const qreal ratio = native ? native->devicePixelRatio() : 1.0;
    const QPoint logical(qFloor(at.x() / ratio), qFloor(at.y() / ratio));
    const QRegion outline = native ? native->mask() : QRegion();
    const bool onWindow = QRect(QPoint(0, 0), window_->size()).contains(logical) &&
                          (outline.isEmpty() || outline.contains(logical));
    const QPoint known(qFloor(lastHint_.x() / ratio), qFloor(lastHint_.y() / ratio));
    if (onWindow && (!matters_ || matters_(known, logical))) HandToQt(*pointer);
}

void PointerMotion::HandToQt(const xcb_query_pointer_reply_t& pointer) {
    xcb_connection_t* connection = Connection();
    xcb_motion_notify_event_t move{};
    move.response_type = XCB_MOTION_NOTIFY;
    move.detail = XCB_MOTION_NORMAL;
    move.time = lastTime_;
    move.root = pointer.root;
    move.event = windowId_;
    move.child = XCB_NONE;
    move.root_x = pointer.root_x;
    move.root_y = pointer.root_y;
    move.event_x = pointer.win_x;
    move.event_y = pointer.win_y;
    move.state = pointer.mask;
    move.same_screen = 1;
    // Through the server to this window: Qt reads it as the move it would have had.
    xcb_send_event(connection, 0, windowId_, XCB_EVENT_MASK_POINTER_MOTION,
                   reinterpret_cast<const char*>(&move));
    xcb_flush(connection);
    lastHint_ = QPoint(pointer.win_x, pointer.win_y);
    ++handed_;
}

}  // namespace platform
