// How long the frog takes from the get-new-data command until the new weather is shown and the cached file
// is written, against the data server on 127.0.0.1 (a child process serving a data folder), for the bundled
// sample (465 cities) and a generated file of 10 000, and how much the process's peak resident memory grows
// meanwhile. Beside it the same path in pieces, so the figures say where the time goes: the worker's job
// alone (HTTP, widening, record check), the bare HTTP fetch, and the completion's steps without HTTP (store
// load, cached-file write). Runs on the offscreen platform in a private XDG sandbox below $TMPDIR, so no real
// settings or cached files are touched; the cached file is written (and synced) to that folder's disk.
//
// Run with --benchmark_filter=... as usual. Each benchmark repeats; the figures to quote are the medians.
// Memory counters, in MiB: hwm_before (the peak just reset, so the resident size when the measurement
// starts), hwm_after (the highest resident size during it) and hwm_growth (their difference). The kernel
// keeps the resident size per CPU and sums it only roughly (a few MiB on a machine with many CPUs), and
// glibc keeps freed memory for reuse, so beside it heap_growth counts exactly: the most bytes held through
// operator new, on every thread, above what was held when the measurement began. Run with
// GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072 to let the resident size follow the live bytes too.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <malloc.h>

#include "mainwnd/quendrik_dlg.h"
#include "platform/http_client.h"
#include "platform/message_box.h"
#include "platform/user_folders.h"
#include "settings/settings_catalogue.h"
#include "tests/dataserver/server_process.h"
#include "tests/mainwnd/fake_art.h"
#include "tests/support/xdg_sandbox.h"
#include "transfer/transfer_thread.h"
#include "weather/cached_data_file.h"
#include "weather/weather_data_store.h"

// --- bytes held through operator new, counted for the whole process ---

namespace heap {
std::atomic<std::int64_t> g_held{0};
std::atomic<std::int64_t> g_peak{0};

void Allocated(void* p) {
    const auto now = g_held.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                     static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
void Freed(void* p) {
    if (p) g_held.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}
void* Allocate(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    Allocated(p);
    return p;
}
}  // namespace heap

void* operator new(std::size_t size) {
    return heap::Allocate(size);
}
void* operator new[](std::size_t size) {
    return heap::Allocate(size);
}
void operator delete(void* p) noexcept {
    heap::Freed(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    heap::Freed(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    heap::Freed(p);
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    heap::Freed(p);
    std::free(p);
}

namespace {

using dataserver_test::ServerProcess;

constexpr int kSampleCities = 465;
constexpr int kManyCities = 10000;
constexpr int kLanguage = 1;  // German: plimbo_deu.txt
constexpr const char* kDataFile = "plimbo_deu.txt";
constexpr const char* kAccount = "frog:jar 7";
constexpr std::chrono::milliseconds kWaitLimit{60000};

// --- peak resident memory ---

/// A "Vm...:" line of /proc/self/status in MiB; -1 when it cannot be read.
double StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::atof(line.c_str() + length) / 1024.0;
    }
    return -1;
}

/// Resets VmHWM to the present resident size (Linux 4.0 and later); false where the kernel refuses.
bool ResetPeak() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return refs.good();
}

/// The peak around one measurement, reported as counters (their median over the repetitions is quoted).
class PeakMemory {
public:
    PeakMemory() : reset_(ResetPeak()), before_(StatusMiB("VmHWM:")), heapBefore_(heap::g_held.load()) {
        heap::g_peak = heapBefore_;
    }
    void Report(benchmark::State& state) const {
        const double after = StatusMiB("VmHWM:");
        state.counters["hwm_before"] = before_;
        state.counters["hwm_after"] = after;
        state.counters["hwm_growth"] = after - before_;
        state.counters["heap_growth"] =
            static_cast<double>(heap::g_peak.load() - heapBefore_) / (1024.0 * 1024.0);
        if (!reset_) state.counters["hwm_not_reset"] = 1;
    }

private:
    bool reset_;
    double before_;
    std::int64_t heapBefore_;
};

// --- data ---

std::string ReadFile(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool WriteFile(const QString& name, const std::string& bytes) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

/// The text between `before` and the next "@" of `line` replaced by `value`.
void ReplaceField(std::string& line, const std::string& before, const std::string& value) {
    const std::size_t from = line.find(before);
    if (from == std::string::npos) return;
    const std::size_t begin = from + before.size();
    const std::size_t end = line.find('@', begin);
    if (end == std::string::npos) return;
    line.replace(begin, end - begin, value);
}

/// `count` records in the sample's own format (one a line, Windows-1252, LF): the sample's records, then
/// copies of them under new location ids and numbered names ("Berlin 2"), so every record is a valid one
/// and every id is unique. The sample's cities keep their ids, so the default city (Berlin, 182) is there.
std::string ManyCities(const std::string& sample, int count) {
    std::vector<std::string> lines;
    std::istringstream in(sample);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    if (lines.empty()) return {};
    std::string text;
    text.reserve(sample.size() / lines.size() * static_cast<std::size_t>(count) * 11 / 10);
    for (int k = 0; k < count; ++k) {
        std::string line = lines[static_cast<std::size_t>(k) % lines.size()];
        if (k >= static_cast<int>(lines.size())) {
            ReplaceField(line, "ortID=@", std::to_string(1000 + k));
            const std::size_t nameEnd = line.find('@', line.find("ort=@") + 5);
            line.insert(nameEnd, std::to_string(k / static_cast<int>(lines.size()) + 1));
            line.insert(nameEnd, 1, ' ');
        }
        text += line;
        text += '\n';
    }
    return text;
}

/// The body as the worker hands it on: every LF widened to CR LF.
std::string Widened(const std::string& served) {
    std::string text;
    text.reserve(served.size() + served.size() / 64);
    for (const char c : served) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

// --- the run's shared state: sandbox, data folders, servers, the frog ---

bool PumpUntil(const std::function<bool()>& done) {
    // A wake-up now and then, so that a reply that never comes ends the wait at the limit.
    QTimer tick;
    tick.start(100);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWaitLimit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class Bench {
public:
    struct DataSet {
        QString folder;       // what the server serves
        std::string served;   // the data file as it lies there
        std::string widened;  // the text the download delivers
    };

    bool Prepare() {
        mainwnd_test::InstallFakeArt();
        settings::WriteInt(settings::kLanguage, kLanguage);
        // No automatic update meddles with the figures.
        settings::WriteFlag(settings::kDontConnect2Net, true);
        const QString root = sandbox_.Root() + "/served";
        const QString sampleFolder = root + "/sample";
        if (ServerProcess::Run({"--write-sample", sampleFolder.toStdString()}).exitCode != 0) return false;
        const std::string sample = ReadFile(sampleFolder + "/" + kDataFile);
        const std::string many = ManyCities(sample, kManyCities);
        const QString manyFolder = root + "/many";
        if (ServerProcess::Run({"--write-sample", manyFolder.toStdString()}).exitCode != 0) return false;
        if (!WriteFile(manyFolder + "/" + kDataFile, many)) return false;
        sets_[kSampleCities] = {sampleFolder, sample, Widened(sample)};
        sets_[kManyCities] = {manyFolder, many, Widened(many)};
        return Count(sample) == kSampleCities && Count(many) == kManyCities;
    }

    const DataSet& Set(int cities) { return sets_.at(cities); }

    /// The address of the server for `cities`, started on first use; with the account when `account`,
    /// which the settings then carry too (the frog answers the server's challenge). "" when it cannot start.
    std::string PointAt(int cities, bool account) {
        std::unique_ptr<ServerProcess>& server = servers_[{cities, account}];
        if (!server) {
            auto started = std::make_unique<ServerProcess>();
            std::vector<std::string> environment;
            if (account) environment.push_back(std::string("PLIMBO_DATASERVER_ACCOUNT=") + kAccount);
            if (!started->Start({"--port", "0", "--data-dir", Set(cities).folder.toStdString()}, environment))
                return {};
            server = std::move(started);
        }
        settings::WriteText(settings::kServerBaseUrl, server->BaseUrl());
        settings::WriteText(settings::kServerUserName, account ? "frog" : "");
        settings::WriteText(settings::kServerPassword, account ? "jar 7" : "");
        return server->BaseUrl();
    }

    CQuendrikDlg& Frog() {
        if (!frog_) {
            CQuendrikDlg::Options options;
            options.animation.timers = CAnimationSchedule::Timers::kManual;
            frog_ = std::make_unique<CQuendrikDlg>(nullptr, options);
        }
        return *frog_;
    }

    platform::ScriptedMessageBoxes& Boxes() { return boxes_; }

    QString CacheFile() const { return QString::fromStdString(CCachedDataFile().GetFileName(kLanguage)); }

    static int Count(const std::string& text) {
        CMacRomanWeatherStore store;
        store.Load(text);
        return store.GetCount();
    }

private:
    plimbo_test::XdgSandbox sandbox_;
    platform::ScriptedMessageBoxes boxes_;
    std::map<int, DataSet> sets_;
    std::map<std::pair<int, bool>, std::unique_ptr<ServerProcess>> servers_;
    std::unique_ptr<CQuendrikDlg> frog_;  // declared last: goes before the servers and the sandbox
};

Bench* g_bench = nullptr;

/// "" when the frog's last download delivered `cities` cities, shown and cached, without a box; else why not.
std::string CheckDownload(CQuendrikDlg& frog, int cities, std::size_t boxesBefore) {
    if (g_bench->Boxes().Count() != boxesBefore)
        return "a message box: " + g_bench->Boxes().Texts().back().toStdString();
    if (!frog.m_bHaveData) return "the download failed";
    if (frog.DataStore().GetCount() != cities) return "wrong number of cities";
    if (frog.DataStore().FindLocationId(settings::ReadInt(settings::kDefaultCity)) < 0)
        return "no default city";
    if (!QFile::exists(g_bench->CacheFile())) return "no cached file";
    return {};
}

// --- the whole path ---

// The get-new-data command until the completion handling has shown the default city and written the cached
// file (m_bTransferRunning off). One download per repetition, after one untimed one, so that each measured
// download replaces data already shown, as every download after the first does in the running program.
void BM_GetNewData(benchmark::State& state) {
    const int cities = static_cast<int>(state.range(0));
    const bool account = state.range(1) != 0;
    if (g_bench->PointAt(cities, account).empty()) {
        state.SkipWithError("the data server did not start");
        return;
    }
    CQuendrikDlg& frog = g_bench->Frog();
    const auto download = [&] {
        frog.OnCommand(CQuendrikDlg::kCmdGetNewData);
        return PumpUntil([&] { return !frog.DataUpdate().m_bTransferRunning; });
    };
    const std::size_t boxes = g_bench->Boxes().Count();
    if (!download() || !CheckDownload(frog, cities, boxes).empty()) {
        state.SkipWithError("the first download failed");
        return;
    }
    // The worker's thread lets go of its job (and the text in it) a moment after the completion handling;
    // the measurement starts once it has, from what the running program holds between downloads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const PeakMemory peak;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(g_bench->CacheFile());
        state.ResumeTiming();
        const bool ended = download();
        state.PauseTiming();
        const std::string problem = ended ? CheckDownload(frog, cities, boxes) : "no end in sight";
        state.ResumeTiming();
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            break;
        }
    }
    peak.Report(state);
    state.counters["cities"] = cities;
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(g_bench->Set(cities).served.size()));
}

// --- the worker's part alone ---

// A download job as the window starts it, on its own worker thread, until UM_TRANSFERDONE has arrived and
// the worker was released: HTTP, the LF widening, the sends to the window, and (check = 1) the record check
// that the window installs (CWeatherDataStore::HasRecords). Nothing is shown or cached.
void BM_DownloadJob(benchmark::State& state) {
    const int cities = static_cast<int>(state.range(0));
    const bool check = state.range(1) != 0;
    const std::string address = g_bench->PointAt(cities, false);
    if (address.empty()) {
        state.SkipWithError("the data server did not start");
        return;
    }
    std::shared_ptr<CTransferThread> worker;
    std::shared_ptr<CTransferJob> finished;
    CTransferNotifyWindow window([&](const CTransferMessage& message) -> intptr_t {
        if (message.message == UM_TRANSFERDONE && worker && message.job &&
            message.job->m_dwThreadID == worker->ThreadId()) {
            finished = message.job;
            worker->CancelTransfer();
            worker.reset();
        }
        return 0;
    });
    const std::string& expected = g_bench->Set(cities).widened;
    const auto run = [&]() -> std::string {
        finished.reset();
        auto job = CreateTransferJob(address + kDataFile, kLanguage, ReadTransferSettings(), window.Target());
        if (check) {
            job->m_fnAcceptText = [](std::string_view text) { return CWeatherDataStore::HasRecords(text); };
        }
        worker = CTransferThread::Create(job, platform::DefaultHttpClient());
        if (!worker || !worker->CreateThread()) return "no worker";
        job.reset();
        if (!PumpUntil([&] { return finished != nullptr; })) return "no end in sight";
        if (finished->m_bFailed) return "the download failed";
        if (finished->m_strText != expected) return "the text is not the widened data file";
        return {};
    };
    // The worker's thread holds the job a moment longer than the completion handling; the next download
    // starts once it has let go (and once the window has), as downloads an hour apart do.
    const auto release = [&] {
        for (int i = 0; i < 10000 && finished.use_count() > 1; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        finished.reset();
    };
    if (const std::string problem = run(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    release();
    const PeakMemory peak;
    for (auto _ : state) {
        const std::string problem = run();
        state.PauseTiming();
        release();
        state.ResumeTiming();
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            break;
        }
    }
    peak.Report(state);
    state.counters["cities"] = cities;
}

// The bare HTTP exchange through the platform's client on the bench thread, the body read in the worker's
// chunks into a string as it came (no widening, no thread, no sends): the floor of the download.
void BM_HttpFetch(benchmark::State& state) {
    const int cities = static_cast<int>(state.range(0));
    const std::string base = g_bench->PointAt(cities, false);
    if (base.empty()) {
        state.SkipWithError("the data server did not start");
        return;
    }
    const std::string prefix = "http://127.0.0.1:";
    const auto port = static_cast<uint16_t>(std::atoi(base.c_str() + prefix.size()));
    const std::string object = base.substr(base.find('/', prefix.size())) + kDataFile;
    const std::string& expected = g_bench->Set(cities).served;
    const auto fetch = [&]() -> std::string {
        platform::HttpSessionConfig config;
        config.agent = "transfer_bench";
        auto session = platform::DefaultHttpClient().OpenSession(config);
        if (!session.handle) return "no session";
        auto connection = session.handle->GetHttpConnection("127.0.0.1", port, false);
        if (!connection.handle) return "no connection";
        auto request = connection.handle->OpenRequest(object);
        if (!request.handle || request.handle->Send() != 0 || request.handle->StatusCode() != 200)
            return "the request failed";
        std::string body;
        char buffer[4096];
        for (;;) {
            size_t count = 0;
            if (request.handle->Read(buffer, 4095, count) != 0) return "the read failed";
            if (count == 0) break;
            body.append(buffer, count);
        }
        return body == expected ? std::string() : "the body is not the data file";
    };
    if (const std::string problem = fetch(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const PeakMemory peak;
    for (auto _ : state) {
        const std::string problem = fetch();
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            break;
        }
    }
    peak.Report(state);
    state.counters["cities"] = cities;
}

// --- the completion's steps alone, without HTTP ---

// What the completion handling does with a delivered text, on the frog itself: load it into the data store
// and convert it, show the default city and its weather scene (the render included), write the cached file.
void BM_CompletionSteps(benchmark::State& state) {
    const int cities = static_cast<int>(state.range(0));
    const std::string& text = g_bench->Set(cities).widened;
    CQuendrikDlg& frog = g_bench->Frog();
    const auto complete = [&] {
        frog.DataStore().Load(text);
        frog.DataStore().ConvertCharacters();
        frog.ShowCityData(-1);
        frog.ShowWeatherScene(-1);
        const bool written = frog.CachedFile().WriteText(text, kLanguage);
        QCoreApplication::processEvents();  // the render the window asked for
        return written;
    };
    if (!complete()) {
        state.SkipWithError("the cached file was not written");
        return;
    }
    const PeakMemory peak;
    for (auto _ : state) {
        if (!complete()) {
            state.SkipWithError("the cached file was not written");
            break;
        }
    }
    peak.Report(state);
    state.counters["cities"] = cities;
}

// The data store's load and conversion alone, into a store that holds the same data already.
void BM_StoreLoad(benchmark::State& state) {
    const int cities = static_cast<int>(state.range(0));
    const std::string& text = g_bench->Set(cities).widened;
    CMacRomanWeatherStore store;
    store.Load(text);
    store.ConvertCharacters();
    const PeakMemory peak;
    for (auto _ : state) {
        store.Load(text);
        store.ConvertCharacters();
        benchmark::DoNotOptimize(store.GetCount());
    }
    peak.Report(state);
    state.counters["cities"] = cities;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The record check the worker runs on the delivered text (HasRecords: one copy of it, two searches).
void BM_RecordCheck(benchmark::State& state) {
    const int cities = static_cast<int>(state.range(0));
    const std::string& text = g_bench->Set(cities).widened;
    const PeakMemory peak;
    for (auto _ : state) benchmark::DoNotOptimize(CWeatherDataStore::HasRecords(text));
    peak.Report(state);
    state.counters["cities"] = cities;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The cached-file write alone: scramble, write a new file, sync it, rename it over the old one.
void BM_CachedFileWrite(benchmark::State& state) {
    const int cities = static_cast<int>(state.range(0));
    const std::string& text = g_bench->Set(cities).widened;
    CCachedDataFile file;
    const PeakMemory peak;
    for (auto _ : state) {
        if (!file.WriteText(text, kLanguage)) {
            state.SkipWithError("the cached file was not written");
            break;
        }
    }
    peak.Report(state);
    state.counters["cities"] = cities;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// A download lasts milliseconds and varies with the machine's load: many single downloads, the median quoted.
void Downloads(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Repetitions(25)->DisplayAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}
void Steps(benchmark::internal::Benchmark* b) {
    b->ArgName("cities")->Arg(kSampleCities)->Arg(kManyCities);
    b->Repetitions(9)->DisplayAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_GetNewData)
    ->ArgNames({"cities", "account"})
    ->ArgsProduct({{kSampleCities, kManyCities}, {0, 1}})
    ->Apply(Downloads);
BENCHMARK(BM_DownloadJob)
    ->ArgNames({"cities", "check"})
    ->ArgsProduct({{kSampleCities, kManyCities}, {0, 1}})
    ->Apply(Downloads);
BENCHMARK(BM_HttpFetch)->ArgName("cities")->Arg(kSampleCities)->Arg(kManyCities)->Apply(Downloads);
BENCHMARK(BM_CompletionSteps)->Apply(Steps);
BENCHMARK(BM_StoreLoad)->Apply(Steps);
BENCHMARK(BM_RecordCheck)->Apply(Steps);
BENCHMARK(BM_CachedFileWrite)->Apply(Steps);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::SetApplicationNameForTesting(QStringLiteral("plimbo"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto bench = std::make_unique<Bench>();
    if (!bench->Prepare()) {
        std::fprintf(stderr, "transfer_bench: cannot write the data files\n");
        return 1;
    }
    g_bench = bench.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bench = nullptr;
    return 0;
}
