// Benchmarks of the weather data store over generated data texts of 1 000, 10 000 and 100 000 records:
// Load (with the character conversion), one pass of every accessor, and the two together, each beside a
// plain memchr scan of the same bytes as the floor. The unit setting lives in a real settings file in a
// temporary folder, so GetTemperature pays what it pays in the program.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "platform/settings_store.h"
#include "settings/settings_catalogue.h"
#include "weather/weather_data_store.h"

namespace {

// Records as the data server writes them, one per line, with varying names and numbers.
std::string DataText(int records) {
    static const char* const kConditions[] = {"sonnig", "wolkig", "Regen", "Schneefall", "Gewitter", "Nebel"};
    static const char* const kCountries[] = {"Deutschland", "\x85sterreich", "Schweiz", "Italien",
                                             "Frankreich"};
    std::mt19937 random(42);
    std::string text;
    text.reserve(static_cast<std::size_t>(records) * 170);
    for (int i = 0; i < records; ++i) {
        const int celsius = static_cast<int>(random() % 60) - 25;
        text += "<Dedaro ortID=@" + std::to_string(100 + i) + "@ ort=@Stadt" +
                std::to_string(random() % 100000) + "@ land=@" + kCountries[random() % 5] + "@ art=@" +
                kConditions[random() % 6] + "@ artID=@" + std::to_string(random() % 40) +
                "@ t\xB0"
                "C=@" +
                std::to_string(celsius) +
                "@ t\xB0"
                "F=@" +
                std::to_string(celsius * 9 / 5 + 32) + "@ vd=@17.08.2000@</Dedaro>\r\n";
    }
    return text;
}

// Builds each text on first use and keeps it, because the library calls a benchmark function
// several times while it settles the iteration count. Any count other than 1000 and 10000 lands in
// slot 2, so a further size needs a slot of its own. The reference stays good until the program
// ends.
const std::string& TextOf(int records) {
    static std::string texts[3];
    const int slot = records == 1000 ? 0 : records == 10000 ? 1 : 2;
    if (texts[slot].empty()) texts[slot] = DataText(records);
    return texts[slot];
}

void Report(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}

// Adds every result into one sum that the caller hands to DoNotOptimize, so the compiler cannot
// drop the calls as unused.
std::int64_t AccessorPass(const CWeatherDataStore& store) {
    std::int64_t sum = 0;
    for (int i = 0; i < store.GetCount(); ++i) {
        sum += static_cast<std::int64_t>(store.GetCondition(i).size() + store.GetTemperature(i).size() +
                                         store.GetCountry(i).size() + store.GetLocation(i).size() +
                                         store.GetWeatherText(i).size());
        sum += store.GetLocationId(i) + store.GetWeatherTypeId(i);
    }
    sum += static_cast<std::int64_t>(store.GetDate().size());
    // Asks for the id of the last record, 1099 for 1000 records, which a search from the front
    // would reach last.
    sum += store.FindLocationId(100 + store.GetCount() - 1);
    return sum;
}

void BM_MemchrFloor(benchmark::State& state) {
    const std::string& text = TextOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::int64_t marks = 0;
        const char* p = text.data();
        const char* const end = p + text.size();
        // Each record holds two marks, its opening and its closing tag, so 1000 records count
        // 2000. Stepping past a hit keeps memchr from returning it again, and the null after the
        // last one ends the loop.
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
            ++marks;
            ++p;
        }
        benchmark::DoNotOptimize(marks);
    }
    Report(state, text);
}

void BM_Load(benchmark::State& state) {
    const std::string& text = TextOf(static_cast<int>(state.range(0)));
    // One store serves all iterations, so from the second one on Load meets a store that already
    // holds the previous records.
    CMacRomanWeatherStore store;
    for (auto _ : state) {
        store.Load(text);
        store.ConvertCharacters();
        benchmark::DoNotOptimize(store.GetCount());
    }
    Report(state, text);
}

void BM_LoadAndEveryAccessor(benchmark::State& state) {
    const std::string& text = TextOf(static_cast<int>(state.range(0)));
    CMacRomanWeatherStore store;
    for (auto _ : state) {
        store.Load(text);
        store.ConvertCharacters();
        // The accessors run on freshly loaded data each time, so work that a store might put off
        // until the first access would be counted here.
        benchmark::DoNotOptimize(AccessorPass(store));
    }
    Report(state, text);
}

// The accessors alone, split into those that read the unit setting and those that do not.
void BM_FieldAccessors(benchmark::State& state) {
    const std::string& text = TextOf(static_cast<int>(state.range(0)));
    CMacRomanWeatherStore store;
    // Loading and converting stay outside the timed loop, which then measures the accessors alone.
    store.Load(text);
    store.ConvertCharacters();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < store.GetCount(); ++i) {
            sum += static_cast<std::int64_t>(store.GetCondition(i).size() + store.GetCountry(i).size() +
                                             store.GetLocation(i).size());
            sum += store.GetLocationId(i) + store.GetWeatherTypeId(i);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Five accessor calls per record, so the rate is per call; keep the factor in step with the
    // loop above.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * store.GetCount() * 5);
    state.SetComplexityN(state.range(0));
}

// Built like BM_FieldAccessors, with two calls per record. The rate per call can be set beside
// that of BM_ReadCelsiusFlag to see how much of it the setting read takes.
void BM_UnitAccessors(benchmark::State& state) {
    const std::string& text = TextOf(static_cast<int>(state.range(0)));
    CMacRomanWeatherStore store;
    store.Load(text);
    store.ConvertCharacters();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < store.GetCount(); ++i) {
            sum += static_cast<std::int64_t>(store.GetTemperature(i).size() + store.GetWeatherText(i).size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * store.GetCount() * 2);
    state.SetComplexityN(state.range(0));
}

// The setting read alone, as GetTemperature does it.
void BM_ReadCelsiusFlag(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(settings::ReadFlag(settings::kCelsius));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

#define RECORD_COUNTS \
    ->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_MemchrFloor) RECORD_COUNTS;
BENCHMARK(BM_Load) RECORD_COUNTS;
BENCHMARK(BM_LoadAndEveryAccessor) RECORD_COUNTS;
BENCHMARK(BM_FieldAccessors) RECORD_COUNTS;
BENCHMARK(BM_UnitAccessors) RECORD_COUNTS;
BENCHMARK(BM_ReadCelsiusFlag);

}  // namespace

// A main of its own, because the temporary settings have to be in place before the first benchmark
// runs.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A settings file of our own, holding the unit as a user's file would.
    std::string folder = (std::filesystem::temp_directory_path() / "plimbo-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in the string's own buffer, so from here on folder holds
    // the real name. On failure the program ends before it writes any setting.
    if (!::mkdtemp(folder.data())) return 1;
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // Has to come after XDG_CONFIG_HOME is set, so that the settings land in the temporary folder
    // and not among the user's own.
    platform::Settings().SetRegistryKey(QStringLiteral("Norvant"));
    settings::WriteFlag(settings::kCelsius, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With an error code remove_all reports failure without throwing, so a folder that cannot be
    // deleted does not fail the run.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
