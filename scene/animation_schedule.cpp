#include "scene/animation_schedule.h"

#include <QTimerEvent>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/random.h"

CAnimationSchedule::CAnimationSchedule(CSceneStage& stage, QImage& canvas, Hooks hooks, Options options,
                                       QObject* parent)
    : QObject(parent), stage_(stage), canvas_(canvas), hooks_(std::move(hooks)), options_(options) {}

CAnimationSchedule::CAnimationSchedule(CSceneStage& stage, QImage& canvas, Hooks hooks)
    : CAnimationSchedule(stage, canvas, std::move(hooks), Options{}) {}

CAnimationSchedule::~CAnimationSchedule() = default;

int CAnimationSchedule::StayTime(const CScene& scene) {
    if (scene.HasStayRange()) {
        const long long span = static_cast<long long>(scene.MaximumStay()) - scene.MinimumStay() + 1;
        if (span <= 0) return scene.MinimumStay();
        return scene.MinimumStay() + static_cast<int>(platform::Random() % span);
    }
    long long sum = 0;
    for (const CSceneFrame& frame : scene.Frames()) sum += frame.DisplayTime();
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

void CAnimationSchedule::Start(Timer& timer, int period) {
    timer.period = std::max(0, period);
    if (options_.timers == Timers::kManual) {
        timer.due = now_ + timer.period;
        return;
    }
    const auto scaled = static_cast<int>(std::lround(timer.period * options_.timeScale));
    timer.qt.start(std::max(0, scaled), this);
}

void CAnimationSchedule::Stop(Timer& timer) {
    timer.period = -1;
    timer.qt.stop();
}

void CAnimationSchedule::Render(bool wholeBackground) {
    renderRequested_ = false;  // this render answers a pending request too
    if (hooks_.isMinimised && hooks_.isMinimised()) return;
    if (m_bFirstPaint) {
        Start(frameTimer_, kFirstFramePeriod);
        Start(sceneTimer_, kFirstScenePeriod);
        m_bFirstPaint = false;
        wholeBackground = true;
    }
    Stop(frameTimer_);

    if (ApplyCurrentRegion()) wholeBackground = true;

    QRect changed;
    if (wholeBackground) {
        // What erasing the background drew before the paint; the paint's own draw follows, so every pixel
        // ends as that sequence left it, and the frame's sound plays once. A new outline (or the first show,
        // or the return from minimised) puts parts of the window on screen that were not: all of it is
        // repainted, whatever the draws changed.
        stage_.DrawCurrentFrame(canvas_, true, FrameSound::kSilent);
        changed = canvas_.rect();
    }
    const FrameDraw drawn = stage_.DrawCurrentFrame(canvas_, false);
    Start(frameTimer_, drawn.displayTime);
    changed |= drawn.changed;
    if (hooks_.repaint && !changed.isEmpty()) hooks_.repaint(changed);
}

bool CAnimationSchedule::ApplyCurrentRegion() {
    const CScene* scene = stage_.CurrentScene();
    const CSceneFrame* frame = scene ? scene->CurrentFrame() : nullptr;
    if (!frame || frame->regionId == m_nRegionId) return false;
    // Recorded first: a region that cannot be applied is reported once, not at every frame.
    m_nRegionId = frame->regionId;
    if (hooks_.applyRegion) hooks_.applyRegion(m_nRegionId);
    return true;
}

void CAnimationSchedule::RequestRender() {
    if (renderRequested_) return;
    renderRequested_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (renderRequested_) Render();
        },
        Qt::QueuedConnection);
}

void CAnimationSchedule::OnFrameTimer() {
    if (CScene* scene = stage_.CurrentScene()) scene->NextFrame();
    Render();
}

void CAnimationSchedule::OnSceneTimer() {
    Stop(sceneTimer_);
    stage_.NextScene(stage_.CurrentSceneId());
    const CScene* scene = stage_.CurrentScene();
    // A scene without frames would stay 0 ms and keep the timer firing; it waits as at the start instead.
    Start(sceneTimer_, scene && scene->FrameCount() > 0 ? StayTime(*scene) : kFirstScenePeriod);
    Render();
}

void CAnimationSchedule::timerEvent(QTimerEvent* event) {
    if (event->timerId() == frameTimer_.qt.timerId()) {
        OnFrameTimer();
    } else if (event->timerId() == sceneTimer_.qt.timerId()) {
        OnSceneTimer();
    } else {
        QObject::timerEvent(event);
    }
}

void CAnimationSchedule::AdvanceTime(qint64 ms) {
    if (options_.timers != Timers::kManual) return;
    const qint64 end = now_ + std::max<qint64>(0, ms);
    for (;;) {
        Timer* next = nullptr;
        for (Timer* timer : {&frameTimer_, &sceneTimer_}) {
            if (timer->period < 0 || timer->due > end) continue;
            if (!next || timer->due < next->due) next = timer;
        }
        if (!next) break;
        now_ = next->due;
        // A Qt timer of 0 ms fires at every pass of the event loop; here it waits a millisecond, so that
        // simulated time moves on.
        next->due = now_ + std::max(1, next->period);
        if (next->id == TIMER_FRAME) {
            OnFrameTimer();
        } else {
            OnSceneTimer();
        }
    }
    now_ = end;
}
