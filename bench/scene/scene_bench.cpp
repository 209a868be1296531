// What the frog costs while it runs all day: decoding its pictures, drawing one frame (a cut-out and a full
// picture, decoded afresh and from the kept pictures), the thermometer, and the CPU time of one simulated
// minute of animation. The pictures are made here at their real sizes with photo-like content (soft
// gradients with grain, which JPEG compresses about as it does the real artwork).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include "platform/picture.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/sound_player.h"
#include "scene/animation_schedule.h"
#include "scene/scene_stage.h"
#include "scene/scene_table.h"
#include "scene/scene_table_data.h"
#include "settings/settings_catalogue.h"

namespace {

QSize PictureSize(int id) {
    const scene_table::PictureSize size = scene_table::ScenePictureSizeOf(id);
    return QSize(size.width, size.height);
}

QByteArray PhotoLikeJpeg(QSize size, int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> grain(-12, 12);
    QImage image(size, QImage::Format_RGB32);
    const double phase = seed * 0.7;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double u = x / 23.0 + phase, v = y / 31.0;
            const int r = static_cast<int>(120 + 60 * std::sin(u) + 40 * std::cos(v * 1.3)) + grain(random);
            const int g = static_cast<int>(140 + 50 * std::cos(u * 0.7 + v)) + grain(random);
            const int b = static_cast<int>(100 + 70 * std::sin(v + phase)) + grain(random);
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

void InstallPictures() {
    static bool installed = false;
    if (installed) return;
    for (const auto& scene : scene_table::kScenes) {
        for (const auto& frame : scene.frames) {
            platform::SetResourceForTesting(platform::ResourceKind::Picture, QString::number(frame.picture),
                                            PhotoLikeJpeg(PictureSize(frame.picture), frame.picture));
        }
    }
    installed = true;
}

void BM_DecodeFullPicture(benchmark::State& state) {
    const QByteArray jpeg = PhotoLikeJpeg(QSize(186, 330), 1);
    for (auto _ : state) benchmark::DoNotOptimize(platform::DecodeJpeg(jpeg));
    state.counters["bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_DecodeFullPicture);

void BM_DecodeCutOut(benchmark::State& state) {
    const QByteArray jpeg = PhotoLikeJpeg(QSize(120, 143), 2);
    for (auto _ : state) benchmark::DoNotOptimize(platform::DecodeJpeg(jpeg));
    state.counters["bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_DecodeCutOut);

// The stage showing scene 1 (the umbrella frog): frame 0 is the full picture 153, frame 1 the cut-out 159.
struct Stage {
    Stage() {
        InstallPictures();
        settings::WriteFlag(settings::kCelsius, true);
        BuildScenes(stage);
        stage.SetTemperature("17");
        stage.SelectScene(1);
        stage.DrawCurrentFrame(canvas, true);
    }
    CSceneStage stage;
    QImage canvas = CSceneStage::MakeCanvas();
};

// One draw of a frame into the image. A cut-out frame: frame 1 of scene 1 (120 x 143). A full frame: frame 0
// or frame 4 of scene 11 (pictures 211 and 213) in turn, so that each draw copies a full picture the image
// does not show yet
// (drawing a picture over itself puts back only what was drawn over it, which BM_FrameZeroAfterCutOut
// measures). "Decoded" empties the kept pictures first, so the draw decodes its picture.
void DrawFrame(benchmark::State& state, bool cutOut, bool decode) {
    Stage s;
    if (!cutOut) s.stage.SelectScene(11);
    int turn = 0;
    for (auto _ : state) {
        if (decode) {
            state.PauseTiming();
            s.stage.Pictures().Clear();
            state.ResumeTiming();
        }
        s.stage.CurrentScene()->SetCurrentFrameIndex(cutOut ? 1 : (++turn % 2) * 4);
        benchmark::DoNotOptimize(s.stage.DrawCurrentFrame(s.canvas, false));
    }
}

void BM_DrawCutOutFrame_Kept(benchmark::State& state) {
    DrawFrame(state, true, false);
}
void BM_DrawCutOutFrame_Decoded(benchmark::State& state) {
    DrawFrame(state, true, true);
}
void BM_DrawFullFrame_Kept(benchmark::State& state) {
    DrawFrame(state, false, false);
}
void BM_DrawFullFrame_Decoded(benchmark::State& state) {
    DrawFrame(state, false, true);
}
BENCHMARK(BM_DrawCutOutFrame_Kept);
BENCHMARK(BM_DrawCutOutFrame_Decoded);
BENCHMARK(BM_DrawFullFrame_Kept);
BENCHMARK(BM_DrawFullFrame_Decoded);

// Scene 1 as it idles: the cut-out, then frame 0 over it again (two draws per iteration).
void BM_FrameZeroAfterCutOut(benchmark::State& state) {
    Stage s;
    for (auto _ : state) {
        s.stage.CurrentScene()->SetCurrentFrameIndex(1);
        benchmark::DoNotOptimize(s.stage.DrawCurrentFrame(s.canvas, false));
        s.stage.CurrentScene()->SetCurrentFrameIndex(0);
        benchmark::DoNotOptimize(s.stage.DrawCurrentFrame(s.canvas, false));
    }
}
BENCHMARK(BM_FrameZeroAfterCutOut);

void BM_DrawWholeBackground_Kept(benchmark::State& state) {
    Stage s;
    s.stage.CurrentScene()->SetCurrentFrameIndex(1);
    for (auto _ : state) benchmark::DoNotOptimize(s.stage.DrawCurrentFrame(s.canvas, true));
}
BENCHMARK(BM_DrawWholeBackground_Kept);

void BM_DrawThermometer(benchmark::State& state) {
    Stage s;
    for (auto _ : state) {
        QPainter painter(&s.canvas);
        s.stage.Thermometer().DrawThermometer(painter);
    }
}
BENCHMARK(BM_DrawThermometer);

// One simulated minute of a weather group: every frame and scene change the timers would cause, drawn into
// the window's image (the window's own copy to the screen is not part of this).
void OneMinute(benchmark::State& state, int startScene) {
    Stage s;
    platform::RecordingSoundPlayer silence;  // the croak of groups 25 and 30 is not measured
    platform::SeedRandom(42);
    s.stage.SelectScene(startScene);
    int repaints = 0;
    qint64 pixels = 0;
    CAnimationSchedule::Hooks hooks;
    hooks.repaint = [&](const QRect& r) {
        ++repaints;
        pixels += static_cast<qint64>(r.width()) * r.height();
    };
    CAnimationSchedule schedule(s.stage, s.canvas, hooks, {1.0, CAnimationSchedule::Timers::kManual});
    schedule.Render();
    const int decodesBefore = s.stage.Pictures().Decodes();
    int minutes = 0;
    for (auto _ : state) {
        schedule.AdvanceTime(60 * 1000);
        ++minutes;
    }
    state.counters["repaints/min"] = static_cast<double>(repaints) / std::max(1, minutes);
    state.counters["pixels/min"] = static_cast<double>(pixels) / std::max(1, minutes);
    const int decodes = s.stage.Pictures().Decodes() - decodesBefore;
    state.counters["decodes/min"] = static_cast<double>(decodes) / std::max(1, minutes);
}

void BM_OneMinute_Rain(benchmark::State& state) {
    OneMinute(state, 1);
}  // weather 9: scenes 1-3
void BM_OneMinute_Sun(benchmark::State& state) {
    OneMinute(state, 25);
}  // weather 1: scenes 25-29
void BM_OneMinute_NoWeather(benchmark::State& state) {
    OneMinute(state, 35);
}
void BM_OneMinute_Fetching(benchmark::State& state) {
    OneMinute(state, 36);
}
BENCHMARK(BM_OneMinute_Rain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMinute_Sun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMinute_NoWeather)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMinute_Fetching)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings go to a private folder of the benchmark's own, never the user's.
    const QTemporaryDir sandbox;
    if (!sandbox.isValid()) return 1;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        qputenv(variable, QFile::encodeName(sandbox.path() + QLatin1Char('/') + QLatin1String(variable)));
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
