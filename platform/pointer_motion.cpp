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

PointerMotion::PointerMotion(QWidget* window, Matters matters, const QRect& quiet)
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
    if (!quiet.isEmpty()) MakeQuietPart(quiet);
    xcb_flush(connection);
    active_ = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PointerMotion::~PointerMotion() {
    if (!active_ || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    if (xcb_connection_t* connection = quietId_ ? Connection() : nullptr) {
        // Gone already if the window went first; the server's answer to that is of no interest.
        xcb_discard_reply(connection, xcb_destroy_window_checked(connection, quietId_).sequence);
        xcb_flush(connection);
    }
}

void PointerMotion::MakeQuietPart(const QRect& quiet) {
    xcb_connection_t* connection = Connection();
    const QWindow* native = window_->windowHandle();
    const qreal ratio = native ? native->devicePixelRatio() : 1.0;
    const QPoint from(qFloor(quiet.left() * ratio), qFloor(quiet.top() * ratio));
    const QPoint to(qCeil((quiet.right() + 1) * ratio), qCeil((quiet.bottom() + 1) * ratio));
    quietId_ = xcb_generate_id(connection);
    // No events of its own; its pointer motion stops there, everything else goes on to the window.
    const uint32_t dontPropagate = XCB_EVENT_MASK_POINTER_MOTION;
    xcb_create_window(connection, 0, quietId_, windowId_, static_cast<int16_t>(from.x()),
                      static_cast<int16_t>(from.y()), static_cast<uint16_t>(to.x() - from.x()),
                      static_cast<uint16_t>(to.y() - from.y()), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_DONT_PROPAGATE, &dontPropagate);
    xcb_map_window(connection, quietId_);
}

bool PointerMotion::Crossing(void* message, bool enter) {
    auto* crossing = static_cast<xcb_enter_notify_event_t*>(message);  // a leave has the same layout
    if (crossing->event != windowId_) return false;
    lastTime_ = crossing->time;
    const QPoint at(crossing->event_x, crossing->event_y);
    const QPoint rootAt(crossing->root_x, crossing->root_y);
    if (quietId_ && crossing->detail == XCB_NOTIFY_DETAIL_INFERIOR &&
        crossing->mode == XCB_NOTIFY_MODE_NORMAL) {
        // Into the quiet part (a leave) or out of it (an enter): the pointer stays on the window.
        Watch();
        HandMove(at, rootAt, crossing->root, crossing->state);
        if (enter) Follow(at);  // on the rest of the window: its moves matter
        return true;
    }
    // The window's edge crossed in the quiet part: the server says the crossing was that of a window
    // inside (virtual), and Qt would pass it by.
    bool throughQuietPart = quietId_ != 0;
    if (throughQuietPart && crossing->detail == XCB_NOTIFY_DETAIL_VIRTUAL) {
        crossing->detail = XCB_NOTIFY_DETAIL_ANCESTOR;
    } else if (throughQuietPart && crossing->detail == XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL) {
        crossing->detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    } else {
        throughQuietPart = false;
    }
    if (!enter) {
        Watch();
    } else if (throughQuietPart) {
        // The quiet part takes no motion: Qt hears where the pointer came in.
        HandMove(at, rootAt, crossing->root, crossing->state);
    }
    return false;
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
    } else if ((type == XCB_ENTER_NOTIFY || type == XCB_LEAVE_NOTIFY) && !synthetic) {
        return Crossing(message, type == XCB_ENTER_NOTIFY);
    }
    return false;  // Qt handles every other event as usual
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
    std::unique_ptr<xcb_query_pointer_reply_t, void (*)(void*)> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, windowId_), nullptr), std::free);
    if (pointer && (!pointer->same_screen || !window_ || !window_->isVisible())) pointer.reset();
    return pointer;
}

void PointerMotion::FollowStep() {
    // Hints go on before the question, which arms them: a motion after it is not missed, whatever the
    // answer. A moving pointer then goes on without them.
    SelectMotion(true);
    const auto pointer = Query();
    const QPoint at = pointer ? QPoint(pointer->win_x, pointer->win_y) : asked_;
    if (at == asked_) {  // at rest, or not to be had: hints from here on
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
    if (!pointer) return;
    // A drag follows the pointer wherever it is, while the button is still held (else its release comes).
    if (QPoint(pointer->win_x, pointer->win_y) != known_ && (pointer->mask & kButtonMask)) HandToQt(*pointer);
}

void PointerMotion::HandToQt(const xcb_query_pointer_reply_t& pointer) {
    HandMove(QPoint(pointer.win_x, pointer.win_y), QPoint(pointer.root_x, pointer.root_y), pointer.root,
             pointer.mask);
}

void PointerMotion::HandMove(QPoint at, QPoint rootAt, uint32_t root, uint16_t state) {
    xcb_connection_t* connection = Connection();
    if (!connection) return;
    xcb_motion_notify_event_t move{};
    move.response_type = XCB_MOTION_NOTIFY;
    move.detail = XCB_MOTION_NORMAL;
    move.time = lastTime_;
    move.root = root;
    move.event = windowId_;
    move.child = XCB_NONE;
    move.root_x = static_cast<int16_t>(rootAt.x());
    move.root_y = static_cast<int16_t>(rootAt.y());
    move.event_x = static_cast<int16_t>(at.x());
    move.event_y = static_cast<int16_t>(at.y());
    move.state = state;
    move.same_screen = 1;
    // Through the server to this window's creator, this connection (whatever motion the window selects
    // now): Qt reads it as the move it would have had.
    xcb_send_event(connection, 0, windowId_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&move));
    xcb_flush(connection);
    known_ = at;
    ++handed_;
}

}  // namespace platform
