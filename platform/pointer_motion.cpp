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
    question_.setInterval(kQuestionPeriod);
    connect(&question_, &QTimer::timeout, this, &PointerMotion::FollowStep);
    xcb_connection_t* connection = Connection();
    if (!connection || !window_) return;
    windowId_ = static_cast<uint32_t>(window_->winId());
    std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, windowId_),
                                        nullptr));
    // With XInput2 Qt selects no core motion on its windows: then there is nothing to hint.
    if (!attributes || !(attributes->your_event_mask & XCB_EVENT_MASK_POINTER_MOTION)) return;
    watchMask_ = attributes->your_event_mask | XCB_EVENT_MASK_POINTER_MOTION_HINT;
    followMask_ = (attributes->your_event_mask & ~uint32_t{XCB_EVENT_MASK_POINTER_MOTION}) |
                  XCB_EVENT_MASK_BUTTON_MOTION;
    SelectMotion(true);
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
        known_ = QPoint(motion->event_x, motion->event_y);
        lastTime_ = motion->time;
        // The motion of a held button while following comes as ordinary events: nothing to answer.
        if (motion->detail != XCB_MOTION_HINT) return false;
        if (motion->state & kButtonMask) {
            AnswerDragHint();  // a drag: the next motion may come at once
        } else if (!following_) {
            Follow(known_);
        }
    } else if (type == XCB_LEAVE_NOTIFY) {
        const auto* leave = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
        if (leave->event == windowId_) Watch();
    }
    return false;  // Qt handles every event as usual
}

void PointerMotion::SelectMotion(bool hints) {
    xcb_connection_t* connection = Connection();
    if (!connection) return;
    const uint32_t mask = hints ? watchMask_ : followMask_;
    xcb_change_window_attributes(connection, windowId_, XCB_CW_EVENT_MASK, &mask);
}

void PointerMotion::Follow(QPoint at) {
    following_ = true;
    asked_ = at;
    SelectMotion(false);
    if (xcb_connection_t* connection = Connection()) xcb_flush(connection);
    question_.start();
}

void PointerMotion::Watch() {
    question_.stop();
    if (!following_) return;
    following_ = false;
    SelectMotion(true);
    if (xcb_connection_t* connection = Connection()) xcb_flush(connection);
}

std::unique_ptr<xcb_query_pointer_reply_t, void (*)(void*)> PointerMotion::Query() {
    xcb_connection_t* connection = Connection();
    if (!connection) return {nullptr, std::free};
    ++questions_;
    return {xcb_query_pointer_reply(connection, xcb_query_pointer(connection, windowId_), nullptr),
            std::free};
}

void PointerMotion::FollowStep() {
    // Hints go on before the question, which arms them: a motion after it is not missed, whatever the
    // answer. A moving pointer then goes on without them.
    SelectMotion(true);
    const auto pointer = Query();
    if (!pointer || !pointer->same_screen || !window_ || !window_->isVisible()) {
        following_ = false;
        question_.stop();
        return;
    }
    const QPoint at(pointer->win_x, pointer->win_y);
    if (at == asked_) {  // at rest: hints from here on
        following_ = false;
        question_.stop();
        return;
    }
    asked_ = at;
    SelectMotion(false);
    // A held button's motion reaches Qt by itself. Otherwise only a position on the window as the pointer
    // finds it (inside its outline): elsewhere the pointer belongs to another window, and Qt had its leave.
    const QWindow* native = window_->windowHandle();
    const qreal ratio = native ? native->devicePixelRatio() : 1.0;
    const QPoint logical(qFloor(at.x() / ratio), qFloor(at.y() / ratio));
    const QRegion outline = native ? native->mask() : QRegion();
    const bool onWindow = QRect(QPoint(0, 0), window_->size()).contains(logical) &&
                          (outline.isEmpty() || outline.contains(logical));
    const QPoint known(qFloor(known_.x() / ratio), qFloor(known_.y() / ratio));
    if (!(pointer->mask & kButtonMask) && at != known_ && onWindow &&
        (!matters_ || matters_(known, logical))) {
        HandToQt(*pointer);
    } else if (xcb_connection_t* connection = Connection()) {
        xcb_flush(connection);
    }
}

void PointerMotion::AnswerDragHint() {
    const auto pointer = Query();
    if (!pointer || !pointer->same_screen || !window_ || !window_->isVisible()) return;
    // A drag follows the pointer wherever it is, while the button is still held (else its release comes).
    if (QPoint(pointer->win_x, pointer->win_y) != known_ && (pointer->mask & kButtonMask)) HandToQt(*pointer);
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
    // Through the server to this window's creator, this connection (whatever motion the window selects
    // now): Qt reads it as the move it would have had.
    xcb_send_event(connection, 0, windowId_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&move));
    xcb_flush(connection);
    known_ = QPoint(pointer.win_x, pointer.win_y);
    ++handed_;
}

}  // namespace platform
