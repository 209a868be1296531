// How long the city weather dialog takes to open (construction until it is shown, the progress window and
// its event processing included), the longest time in which the progress window handles no events, and how
// long one temperature sort of its list takes, over growing numbers of cities. Runs on the offscreen platform
// in a private XDG sandbox, so no real settings are touched.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <memory>

#include "citywx/city_weather_list_ctrl.h"
#include "citywx/completing_combo_box.h"
#include "citywx/staedte_wetter_dlg.h"
#include "citywx/work_progress_wnd.h"
#include "platform/user_folders.h"
#include "tests/citywx/city_data.h"
#include "tests/citywx/sample_cities.h"
#include "tests/support/xdg_sandbox.h"
#include "weather/weather_data_store.h"

namespace {

void LoadCities(CMacRomanWeatherStore& store, int count) {
    store.Load(citywx_test::DataText(citywx_test::ManyCities(count)));
    store.ConvertCharacters();
}

void BM_OpenCityDialog(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    CMacRomanWeatherStore store;
    LoadCities(store, count);
    QWidget frog(nullptr, Qt::FramelessWindowHint);
    frog.setGeometry(500, 300, 186, 333);
    for (auto _ : state) {
        CStaedteWetterDlg dialog(&frog, &store);
        dialog.show();
        benchmark::DoNotOptimize(dialog.List()->GetItemCount());
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenCityDialog)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Opening the dialog over the sample data (German) repeated to 10 000 and 60 000 cities, and the longest
// time in which its progress window handled no events (counter longest_gap_ms): a timer of interval 0 stands
// for events that wait all along (input, the frog's timers); every time the application processes events it
// fires, and the gaps between its firings, up to the progress window's end, are the stretches in which the
// application did not respond.
void BM_OpenCityDialogSample(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    CMacRomanWeatherStore store;
    store.Load(citywx_test::SampleCitiesText(1, static_cast<std::size_t>(count)));
    store.ConvertCharacters();
    QWidget frog(nullptr, Qt::FramelessWindowHint);
    frog.setGeometry(500, 300, 186, 333);
    double longestGapMs = 0;
    for (auto _ : state) {
        CStaedteWetterDlg dialog(&frog, &store);
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = -1;
        QPointer<CWorkProgressWnd> progress;
        const auto tick = [&] {
            const qint64 now = clock.nsecsElapsed();
            if (lastTick >= 0) longestGapMs = std::max(longestGapMs, (now - lastTick) / 1e6);
            lastTick = now;
        };
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!progress) {
                progress = dialog.findChild<CWorkProgressWnd*>();
                if (!progress) return;
                lastTick = -1;  // from the progress window's first event processing on
                QObject::connect(progress, &QObject::destroyed, [&] { tick(); });
            }
            tick();
        });
        ticker.start();
        dialog.show();
        ticker.stop();
        benchmark::DoNotOptimize(dialog.List()->GetItemCount());
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longestGapMs;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenCityDialogSample)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The refill behind "all cities" and a country's refill, in an open dialog.
void BM_RefillCityDialog(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    CMacRomanWeatherStore store;
    LoadCities(store, count);
    QWidget frog(nullptr, Qt::FramelessWindowHint);
    frog.setGeometry(500, 300, 186, 333);
    CStaedteWetterDlg dialog(&frog, &store);
    dialog.show();
    auto* allCities = dialog.findChild<QRadioButton*>(QStringLiteral("1008"));
    auto* oneCountry = dialog.findChild<QRadioButton*>(QStringLiteral("1009"));
    dialog.CountryBox()->setCurrentIndex(0);
    for (auto _ : state) {
        allCities->click();
        oneCountry->click();
        benchmark::DoNotOptimize(dialog.List()->GetItemCount());
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RefillCityDialog)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_TemperatureSort(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    CCityWeatherListCtrl list;
    list.resize(600, 400);
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, QStringLiteral("c"), 100);
    constexpr std::array<unsigned char, 4> kTypes{0, 0, 0, 2};
    list.SetColumnTypes(kTypes);
    list.EnableSort(true);
    for (const citywx_test::City& city : citywx_test::ManyCities(count)) {
        const int row = list.InsertItem(list.GetItemCount(), city.location);
        list.SetItemText(row, 3, std::to_string(city.celsius));
        list.SetItemData(row, city.id);
    }
    list.show();
    bool ascending = true;
    for (auto _ : state) {
        // Alternating directions, so every sort really moves the rows.
        list.SortByColumn(3, ascending);
        ascending = !ascending;
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TemperatureSort)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::SetApplicationNameForTesting(QStringLiteral("plimbo"));
    plimbo_test::XdgSandbox sandbox;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
