// The frog's pointer motion at the cost of a few wake-ups a second. With XInput2 off (CorePointerEvents in
// main) Qt reads the window's core pointer events. A pointer at rest on the window or away from it is
// watched with motion hints: the X server sends one MotionNotify when it starts moving, which Qt handles as
// an ordinary mouse move (hover, the link cursor, the buttons' tips). From then on the window takes no
// motion events at all; every "question period" the filter asks the server where the pointer has got to
// and, when the move changes something the window shows, hands Qt that position as one more move. Once a
// question finds the pointer where the last one left it, or the pointer leaves the window, hints are on
// again. So a pointer moving over the frog costs a question every period whatever its speed (no event
// reaches the process in between), a still one and one elsewhere cost nothing. A drag gets its motion as
// usual: while a button is held every hint is answered at once, and between hints the window takes the
// motion of a held button.
// A window may also name a quiet part, where a move changes nothing it shows (the frog above its lower
// strip). An input-only child window covers it and keeps its motion from the window: a pointer moving there
// costs nothing at all. Crossing into or out of the quiet part reaches Qt as one move, and for Qt the
// pointer never leaves the window there; entering or leaving the window through the quiet part reaches Qt
// as entering or leaving the window itself. Clicks and drags pass through the child as before. Without the
// xcb platform, or with XInput2 on (Qt then takes no core motion), it does nothing and Qt's own events flow
// as usual. User-interface thread.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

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
    /// every new position is handed to Qt. `quiet` is the window's quiet part in its logical coordinates
    /// (none when empty).
    explicit PointerMotion(QWidget* window, Matters matters = {}, const QRect& quiet = {});
    ~PointerMotion() override;

    /// Whether motion hints are in use (the xcb platform with core pointer events).
    bool Active() const { return active_; }
    /// Whether the pointer is being followed by questions (it moved on the window and has not come to rest
    /// or left), rather than watched with hints.
    bool Following() const { return following_; }
    /// The input-only window over the quiet part (0: none).
    uint32_t QuietWindow() const { return quietId_; }
    /// How many times the filter asked the X server where the pointer is, and handed Qt a move (for tests
    /// and the benchmark).
    int Questions() const { return questions_; }
    int HandedMoves() const { return handed_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    /// The window's event mask: with motion hints (watching) or without pointer motion (following).
    void SelectMotion(bool hints);
    /// Starts following the pointer from `at` (native pixels, window coordinates), where Qt saw it.
    void Follow(QPoint at);
    /// Back to hints: the pointer rests or has left.
    void Watch();
    /// A question period's question: where the pointer has got to, handed to Qt when that matters.
    void FollowStep();
    /// Asks where the pointer is during a drag (arming the next hint) and hands Qt that position.
    void AnswerDragHint();
    /// The pointer's position now (which also arms the next hint); null when it is not to be had or the
    /// window is not on show.
    std::unique_ptr<xcb_query_pointer_reply_t, void (*)(void*)> Query();
    void HandToQt(const xcb_query_pointer_reply_t& pointer);
    /// Hands Qt a move to `at` on the window (native pixels, window and root coordinates).
    void HandMove(QPoint at, QPoint rootAt, uint32_t root, uint16_t state);
    void MakeQuietPart(const QRect& quiet);
    /// A crossing of the window's edge or of the quiet part's, as Qt is to see it; true when Qt is not to
    /// see it at all.
    bool Crossing(void* crossing, bool enter);

    QWidget* window_;
    Matters matters_;
    uint32_t windowId_ = 0;
    uint32_t quietId_ = 0;
    uint32_t watchMask_ = 0;   // the window's event mask with motion hints
    uint32_t followMask_ = 0;  // the same without pointer motion, with the motion of a held button
    bool active_ = false;
    bool following_ = false;
    QTimer question_;
    QPoint known_{-1, -1};   // where Qt last saw the pointer; native pixels, window coordinates
    QPoint asked_{-1, -1};   // where the last question found it
    uint32_t lastTime_ = 0;  // of the last pointer event on the window
    int questions_ = 0;
    int handed_ = 0;
};

}  // namespace platform
