// One refresh of the bundled city list (465 cities) from the live source, against the fake Open-Meteo of
// the tests on 127.0.0.1 (so the figures are the data server's own work plus loopback HTTP, not the
// internet's):
//   BM_Refresh          in-process: the requests, reading the JSON, building and handing over the ten files;
//                       counters: requests per refresh, cities
//   BM_RefreshToFolder  the same, the files written to a folder and renamed into place
//   BM_ProgramRefresh   the plimbo-dataserver program from its start to the log line of its first complete
//                       refresh (manual time), then stopped; counters: its peak resident memory (VmHWM of
//                       the child), requests per refresh
//   BM_ProgramRefreshes the program with a state folder refreshing every 0.5 s until it has refreshed 10
//   times;
//                       counters: its peak resident memory and CPU time (user + system), the sizes of the
//                       files it wrote (one frog's request is one of them)
//   BM_ProgramSampleAnchor  the same program with --source sample, running as long as the one above: the
//                       anchor for its memory and CPU; counters: the live run's CPU time per refresh and peak
//                       memory beyond the anchor's
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dataserver/city_list.h"
#include "dataserver/data_file_store.h"
#include "dataserver/live_refresh.h"
#include "dataserver/source_http.h"
#include "tests/dataserver/fake_open_meteo.h"

extern char** environ;

namespace {

using dataserver_test::FakeOpenMeteo;

const dataserver::CityList& Cities() {
    static const dataserver::CityList list = [] {
        std::string error;
        dataserver::SampleData sample =
            *dataserver::SampleData::Parse(dataserver::BundledSampleTables(), error);
        return *dataserver::CityList::Build(std::move(sample), "", "cities", error);
    }();
    return list;
}

dataserver::LiveSourceConfig Config(const FakeOpenMeteo& fake) {
    dataserver::LiveSourceConfig config;
    config.baseUrl = fake.BaseUrl();
    config.userAgent = "plimbo-dataserver/bench";
    return config;
}

void RunRefreshes(benchmark::State& state, dataserver::DataFileSink& sink) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    dataserver::InitSourceHttp();
    FakeOpenMeteo fake;
    const dataserver::LiveSourceConfig config = Config(fake);
    int requests = 0;
    for (auto _ : state) {
        const dataserver::RefreshResult result =
            dataserver::RunRefresh(Cities(), config, sink, nullptr, nullptr);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        requests = result.requests;
    }
    state.counters["requests_per_refresh"] = requests;
    state.counters["cities"] = static_cast<double>(Cities().Cities().size());
}

void BM_Refresh(benchmark::State& state) {
    dataserver::MemoryDataFiles memory({});
    RunRefreshes(state, memory);
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

void BM_RefreshToFolder(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("plimbo-dataserver-bench-" + std::to_string(getpid()));
    {
        dataserver::DirectoryDataFiles directory(folder.string());
        RunRefreshes(state, directory);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_RefreshToFolder)->Unit(benchmark::kMillisecond);

// The child's peak resident memory (VmHWM) in KiB, read while it runs. getrusage's ru_maxrss of a child
// started with posix_spawn is no use: Linux carries the spawning process's own peak over the exec.
long PeakRssKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    }
    return -1;
}

struct ProgramRun {
    double seconds = 0;
    long maxRssKib = 0;
    double cpuMs = 0;  // user + system
    int refreshes = 0;
};

double CpuMs(const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs the program until its log shows `refreshes` complete refreshes, or (with refreshes 0) for `seconds`
// after its start, then stops it.
bool RunProgram(std::vector<std::string> args, int refreshes, double seconds, ProgramRun& run,
                std::string& error) {
    args.insert(args.begin(), PLIMBO_DATASERVER_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, PLIMBO_DATASERVER_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    if (rc != 0) {
        close(err[0]);
        error = "cannot start the program";
        return false;
    }
    std::string log;
    const auto end = started + std::chrono::duration<double>(refreshes > 0 ? 120.0 : seconds);
    run.refreshes = 0;
    while (std::chrono::steady_clock::now() < end && (refreshes == 0 || run.refreshes < refreshes)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{err[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 1))) < 0) break;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char buffer[4096];
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        if (n <= 0) break;
        log.append(buffer, static_cast<std::size_t>(n));
        run.refreshes = 0;
        for (std::size_t at = log.find("refreshed 465 cities"); at != std::string::npos;
             at = log.find("refreshed 465 cities", at + 1))
            ++run.refreshes;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.maxRssKib = PeakRssKib(pid);
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    close(err[0]);
    run.cpuMs = CpuMs(usage);
    if (run.refreshes < refreshes) {
        error = "too few refreshes: " + log;
        return false;
    }
    return true;
}

// The live program's run, kept for its anchor (which runs as long).
ProgramRun& LastLiveRun() {
    static ProgramRun run;
    return run;
}

constexpr int kRefreshes = 10;

void BM_ProgramRefreshes(benchmark::State& state) {
    FakeOpenMeteo fake;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("plimbo-dataserver-bench-state-" + std::to_string(getpid()));
    ProgramRun run;
    for (auto _ : state) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::string error;
        if (!RunProgram({"--port", "0", "--source-url", fake.BaseUrl(), "--refresh-seconds", "0.5",
                         "--data-dir", folder.string()},
                        kRefreshes, 0, run, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    // What one frog's request carries: one language's file.
    std::uintmax_t smallest = UINTMAX_MAX, largest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt") continue;
        smallest = std::min(smallest, entry.file_size());
        largest = std::max(largest, entry.file_size());
    }
    state.counters["file_bytes_min"] = static_cast<double>(smallest);
    state.counters["file_bytes_max"] = static_cast<double>(largest);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    LastLiveRun() = run;
    state.counters["peak_rss_kib"] = static_cast<double>(run.maxRssKib);
    state.counters["cpu_ms"] = run.cpuMs;
    state.counters["refreshes"] = run.refreshes;
}
BENCHMARK(BM_ProgramRefreshes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramSampleAnchor(benchmark::State& state) {
    const ProgramRun live = LastLiveRun();
    ProgramRun run;
    for (auto _ : state) {
        std::string error;
        if (!RunProgram({"--port", "0", "--source", "sample"}, 0, live.seconds > 0 ? live.seconds : 5.0, run,
                        error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["peak_rss_kib"] = static_cast<double>(run.maxRssKib);
    state.counters["cpu_ms"] = run.cpuMs;
    if (live.refreshes > 0) {
        state.counters["live_cpu_ms_per_refresh_net"] = (live.cpuMs - run.cpuMs) / live.refreshes;
        state.counters["live_extra_rss_kib"] = static_cast<double>(live.maxRssKib - run.maxRssKib);
    }
}
BENCHMARK(BM_ProgramSampleAnchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramRefresh(benchmark::State& state) {
    FakeOpenMeteo fake;
    ProgramRun run;
    for (auto _ : state) {
        std::string error;
        if (!RunProgram({"--port", "0", "--source", "open-meteo", "--source-url", fake.BaseUrl(),
                         "--refresh-seconds", "3600"},
                        1, 0, run, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["peak_rss_kib"] = static_cast<double>(run.maxRssKib);
    state.counters["requests_per_refresh"] =
        static_cast<double>(fake.Requests().size()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProgramRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
