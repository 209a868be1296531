// The frog's pointer motion at the cost of a few events a second. With XInput2 off (CorePointerEvents in
// main) Qt reads the window's core pointer events; this asks the X server for motion hints on the frog's
// window: one MotionNotify after the pointer starts moving, then none until the program asks where the
// pointer is. Qt handles each hint as an ordinary mouse move (hover, the link cursor, the buttons' tips);
// a "question period" later the filter asks where the pointer has got to (which arms the next hint) and,
// when it has moved on and is still on the window, hands Qt that position as one more move. So a pointer
// moving over the frog costs a few events a second whatever its speed, a still one and one elsewhere cost
// nothing. While a button is held (a drag) every hint is answered at once, so that motion keeps flowing.
// Without the xcb platform, or with XInput2 on (Qt then takes no core motion), it does nothing and Qt's
// own events flow as usual. User-interface thread.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

class QWidget;
struct xcb_query_pointer_reply_t;

namespace platform {

/// Core pointer events instead of XInput2 for the windows of this process: set QT_XCB_NO_XI2 while the
/// application object connects to the display (the constructor), and clear it again (Done, or the
/// destructor) so that programs the process starts do not inherit it. A value the user set is left alone.
class CorePointerEvents {
public:
    CorePointerEvents();
    ~CorePointerEvents() { Done(); }
    CorePointerEvents(const CorePointerEvents&) = delete;
    CorePointerEvents& operator=(const CorePointerEvents&) = delete;
    void Done();

private:
    bool set_ = false;
};

class PointerMotion final : public QObject, public QAbstractNativeEventFilter {
public:
    static constexpr std::chrono::milliseconds kQuestionPeriod{500};
    /// Whether Qt must hear of a move from `from` (where Qt last saw the pointer) to `to`, both in the
    /// window's logical coordinates: the window knows where a move changes what it shows.
    using Matters = std::function<bool(QPoint from, QPoint to)>;

    /// Watches top-level `window` (it is made native here) for as long as both live. Without `matters`
    /// every new position is handed to Qt.
    explicit PointerMotion(QWidget* window, Matters matters = {});
    ~PointerMotion() override;

    /// Whether motion hints are in use (the xcb platform with core pointer events).
    bool Active() const { return active_; }
    /// How many times the filter asked the X server where the pointer is, and handed Qt a move (for tests
    /// and the benchmark).
    int Questions() const { return questions_; }
    int HandedMoves() const { return handed_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    /// Asks where the pointer is (arming the next hint) and hands Qt that position when it is new.
    void Ask(bool dragging);
    void HandToQt(const xcb_query_pointer_reply_t& pointer);

    QWidget* window_;
    Matters matters_;
    uint32_t windowId_ = 0;
    bool active_ = false;
    QTimer question_;
    QPoint lastHint_{-1, -1};  // native pixels, window coordinates
    uint32_t lastTime_ = 0;    // of the last pointer event on the window
    int questions_ = 0;
    int handed_ = 0;
};

}  // namespace platform
