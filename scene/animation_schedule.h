// The frog's animation schedule: the frame timer (id 1) steps through the frames of the current scene, each
// staying its display time; the scene timer (id 2) ends a scene after its stay time and picks the next one
// of the weather's group. Both lead into one render step, which draws the current frame into the window's
// image and asks the window to repaint the rectangle that changed. Owned by the main window, after its
// stage and image (it borrows both); user-interface thread.
//
// How the main window uses it:
//   - construct it with the stage, the window's 186 x 333 image (CSceneStage::MakeCanvas) and three hooks:
//     applyRegion (ApplyWindowRegion of the window; never called from inside paintEvent, because the render
//     step never runs there), repaint (QWidget::update of the rectangle) and isMinimised;
//   - call Render() once the window is shown (the first render starts both timers and draws the whole
//     background), and Render(true) when the window comes back from being minimised;
//   - call RequestRender() wherever a repaint of the frame is wanted (the weather or the temperature
//     changed, a download started): requests made before the event loop runs again are drawn once;
//   - let paintEvent only copy the image's exposed part to the screen.
// Tests and benchmarks run the timers by hand: Options::timers = kManual, then AdvanceTime().
#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <functional>

#include "scene/scene_stage.h"

class CAnimationSchedule final : public QObject {
    Q_OBJECT
public:
    static constexpr int TIMER_FRAME = 1;
    static constexpr int TIMER_SCENE = 2;
    /// The periods the first render starts the timers with.
    static constexpr int kFirstFramePeriod = 500;
    static constexpr int kFirstScenePeriod = 1000;

    struct Hooks {
        std::function<void(int regionId)> applyRegion;
        std::function<void(const QRect& changed)> repaint;
        std::function<bool()> isMinimised;
    };

    enum class Timers {
        kReal,    // Qt timers on this object
        kManual,  // a simulated clock that only AdvanceTime moves
    };
    struct Options {
        /// Real timers run for period x timeScale milliseconds (tests: 0.01); periods reported stay unscaled.
        double timeScale = 1.0;
        Timers timers = Timers::kReal;
    };

    CAnimationSchedule(CSceneStage& stage, QImage& canvas, Hooks hooks, Options options,
                       QObject* parent = nullptr);
    CAnimationSchedule(CSceneStage& stage, QImage& canvas, Hooks hooks);
    ~CAnimationSchedule() override;

    /// The render step (nothing while the window is minimised): the first time, start the frame timer with
    /// 500 ms and the scene timer with 1000 ms; stop the frame timer; when the current frame's region differs
    /// from the one applied last, record and apply it (the whole background is drawn then, as after the
    /// first show, or when `wholeBackground` is set); draw the current frame into the image; restart the
    /// frame timer with its display time; ask the window to repaint what changed.
    void Render(bool wholeBackground = false);
    /// Runs one Render() from the event loop; requests until then are merged into it.
    void RequestRender();
    /// Records and applies the current frame's region when it differs from the one applied last (the window
    /// takes its first outline before it shows); returns whether it did.
    bool ApplyCurrentRegion();

    /// The region id applied last (0 before the first render).
    int RegionId() const { return m_nRegionId; }
    bool FirstPaintPending() const { return m_bFirstPaint; }
    /// The period the timer was last started with, in unscaled milliseconds; -1 while it is stopped.
    int FrameTimerPeriod() const { return frameTimer_.period; }
    int SceneTimerPeriod() const { return sceneTimer_.period; }

    /// The frame timer fired: next frame of the current scene, then the render step.
    void OnFrameTimer();
    /// The scene timer fired: stop it, choose the successor of the current scene, start it again with the
    /// stay time of the scene now current, then the render step.
    void OnSceneTimer();

    /// Manual timers only: moves the simulated clock on by `ms`, firing each timer as it falls due (a timer
    /// repeats with its period until it is stopped or started again, as Qt's do).
    void AdvanceTime(qint64 ms);
    /// Manual timers only: the simulated time in milliseconds since construction.
    qint64 Now() const { return now_; }

    /// How long `scene` stays before the scene timer picks its successor: with a stay range, minimum +
    /// (random mod (maximum - minimum + 1)) ms, both ends included; otherwise one pass through its frames
    /// (the sum of their display times, a negative one drawn for the sum alone).
    static int StayTime(const CScene& scene);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Timer {
        explicit Timer(int timerId) : id(timerId) {}
        int id;
        QBasicTimer qt;
        int period = -1;
        qint64 due = 0;  // manual timers
    };
    void Start(Timer& timer, int period);
    void Stop(Timer& timer);

    CSceneStage& stage_;
    QImage& canvas_;
    Hooks hooks_;
    Options options_;
    Timer frameTimer_{TIMER_FRAME};
    Timer sceneTimer_{TIMER_SCENE};
    bool m_bFirstPaint = true;
    int m_nRegionId = 0;
    bool renderRequested_ = false;
    qint64 now_ = 0;
};
