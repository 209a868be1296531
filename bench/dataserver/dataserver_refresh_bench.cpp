// One refresh of the bundled city list (465 cities) from the live source, against the fake Open-Meteo of
// the tests on 127.0.0.1 (so the figures are the data server's own work plus loopback HTTP, not the
// internet's):
//   BM_Refresh          in-process: the requests, reading the JSON, building and handing over the ten files;
//                       counters: requests per refresh, cities
//   BM_RefreshToFolder  the same, the files written to a folder and renamed into place
//   BM_ProgramRefresh   the plimbo-dataserver program from its start to the log line of its first complete
//                       refresh (manual time), then stopped; counters: its peak resident memory (getrusage of
//                       the child), requests per refresh
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// Starts the program, waits for its first complete refresh, stops it; the child's peak memory in KiB.
bool RunProgramOnce(const FakeOpenMeteo& fake, double& seconds, long& maxRssKib, std::string& error) {
    std::vector<std::string> args = {
        PLIMBO_DATASERVER_PROGRAM, "--port", "0", "--source", "open-meteo", "--source-url", fake.BaseUrl(),
        "--refresh-seconds",       "3600"};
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
    bool refreshed = false;
    while (!refreshed) {
        pollfd p{err[0], POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) break;
        char buffer[4096];
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        if (n <= 0) break;
        log.append(buffer, static_cast<std::size_t>(n));
        refreshed = log.find("refreshed 465 cities") != std::string::npos;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    close(err[0]);
    maxRssKib = usage.ru_maxrss;
    if (!refreshed) error = "no refresh: " + log;
    return refreshed;
}

void BM_ProgramRefresh(benchmark::State& state) {
    FakeOpenMeteo fake;
    long maxRssKib = 0;
    for (auto _ : state) {
        double seconds = 0;
        std::string error;
        if (!RunProgramOnce(fake, seconds, maxRssKib, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_rss_kib"] = static_cast<double>(maxRssKib);
    state.counters["requests_per_refresh"] =
        static_cast<double>(fake.Requests().size()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProgramRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
