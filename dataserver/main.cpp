// plimbo-dataserver: serves the frog program's weather data files on 127.0.0.1 (see README.md). Prints the
// address of the data files as its first line on standard output, then logs to standard error until SIGINT
// or SIGTERM. With --generate-only it opens no socket and only writes the files into a folder.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "dataserver/city_list.h"
#include "dataserver/data_file_store.h"
#include "dataserver/data_files.h"
#include "dataserver/data_server.h"
#include "dataserver/listen_socket.h"
#include "dataserver/live_refresher.h"
#include "dataserver/live_state.h"
#include "dataserver/place_service.h"
#include "dataserver/sample_data.h"
#include "dataserver/server_account.h"
#include "dataserver/server_options.h"
#include "dataserver/source_http.h"

namespace {

constexpr int kExitRuntimeError = 1;
// Only for a command line that does not parse; the failures after that return kExitRuntimeError.
constexpr int kExitUsageError = 2;

void Log(std::string_view line) {
    // One write per line, so that lines of different threads never interleave.
    const std::string text = "plimbo-dataserver: " + std::string(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// The account from --account-file or else from the environment; the variable is removed once read so
// that nothing this process might start inherits it.
bool LoadAccount(const dataserver::ServerOptions& options,
                 std::optional<dataserver::ServerAccount>& account) {
    const std::string variable(dataserver::kAccountEnvironmentVariable);
    const char* fromEnvironment = std::getenv(variable.c_str());
    dataserver::AccountResult result;
    if (!options.accountFile.empty()) {
        // The file wins when both are given, and the variable is still removed below.
        result = dataserver::ReadAccountFile(options.accountFile);
    } else if (fromEnvironment) {
        // fromEnvironment points into the environment itself, so it has to be parsed before
        // unsetenv.
        result = dataserver::ParseAccount(fromEnvironment, "the environment variable " + variable);
    } else {
        // Neither is given: that counts as success, account stays empty and the server runs
        // without one.
        return true;
    }
    ::unsetenv(variable.c_str());
    // An account that was given but cannot be read ends the program; going on would serve the
    // files without asking for one.
    if (!result.account) {
        Log(result.error);
        return false;
    }
    account = std::move(result.account);
    return true;
}

// The bundled cities and those of --cities.
std::shared_ptr<const dataserver::CityList> LoadCities(dataserver::SampleData sample,
                                                       const std::string& file) {
    std::string text;
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream contents;
        contents << in.rdbuf();
        // A file that cannot be opened leaves the fail bit set on `in`. Copying an empty file sets
        // it on `contents` instead, so an empty file passes here and is dealt with below.
        if (!in || in.bad()) {
            Log("cannot read the city file " + file + ": " + std::strerror(errno));
            return nullptr;
        }
        text = std::move(contents).str();
        if (text.empty()) text = "\n";  // an empty file is read (and refused: no header), not skipped
    }
    std::string error;
    std::optional<dataserver::CityList> list =
        dataserver::CityList::Build(std::move(sample), text, file.empty() ? "cities" : file, error);
    if (!list) {
        Log(error);
        return nullptr;
    }
    return std::make_shared<const dataserver::CityList>(std::move(*list));
}

// How the live source is asked: the period, the batches and their pacing, the schedule.
dataserver::LiveRefresher::Config LiveConfig(const dataserver::ServerOptions& options,
                                             std::size_t cityCount) {
    using namespace std::chrono;
    dataserver::LiveRefresher::Config config;
    config.source.baseUrl = options.sourceUrl;
    config.source.userAgent =
        std::string("plimbo-dataserver/") + build_config::kVersion + " (+" + build_config::kAgentUrl + ")";
    config.source.timeout = options.sourceTimeout;
    const bool isPublic = dataserver::IsPublicOpenMeteo(options.sourceUrl);
    // An hour is the default for a source other than the public API; for the public one it gives
    // way to the period computed from the number of cities.
    milliseconds period = options.refreshPeriod.value_or(milliseconds(hours(1)));
    if (isPublic) {
        // By the rule in live_refresh.h, four fifths of 10000 calls are 8000 a day, or 333 places
        // an hour. 500 cities each hour would be 12000 calls, so their period grows to about 90
        // minutes.
        const seconds fair = dataserver::DefaultPublicPeriod(cityCount);
        if (!options.refreshPeriod) {
            period = fair;
        } else if (period < fair) {
            // Only a warning: the period the user asked for is kept.
            Log("warning: " + std::to_string(cityCount) + " cities every " +
                dataserver::DescribeDuration(period) + " spend more than the public API's " +
                std::to_string(dataserver::kPublicCallsPerDay) +
                " free calls a day allow; it will refuse "
                "some refreshes (429)");
        }
        // Other sources keep the default pause of zero, so their batches follow each other
        // directly.
        config.source.batchPause = dataserver::PublicBatchPause(cityCount, config.source.batchSize);
    }
    // Jitter and first retry derive from the final period, so this comes after the choice above.
    // An hour gives a twelfth, five minutes, for both.
    config.schedule = dataserver::ScheduleForPeriod(period);
    config.log = Log;
    return config;
}

// What a live server answers from, and what its refresher writes to: the last good files of the state
// folder, or the bundled sample until the first complete refresh. Nothing when a generator has no folder
// it can write.
std::shared_ptr<dataserver::LiveDataStore> MakeLiveStore(const dataserver::ServerOptions& options,
                                                         const dataserver::DataFiles& sample,
                                                         dataserver::LiveRefresher::Config& liveConfig) {
    std::shared_ptr<const dataserver::LiveStateFolder> folder;
    std::string error;
    if (!options.dataDir.empty()) {
        auto candidate = std::make_shared<const dataserver::LiveStateFolder>(options.dataDir);
        if (candidate->Prepare(error)) {
            folder = std::move(candidate);
        } else if (options.generateOnly) {
            Log(error);
            return nullptr;
        } else {
            Log(error + "; the live files are kept in memory only");
        }
    }
    if (!folder) {
        Log("serving the bundled sample until the first complete refresh");
        return std::make_shared<dataserver::LiveDataStore>(sample, nullptr, false);
    }
    std::string why;
    std::optional<dataserver::DataFiles> lastGood = folder->LoadLastGood(why);
    if (!lastGood) {
        Log(why + "; serving the bundled sample until the first complete refresh");
        if (options.generateOnly && !folder->SaveSample(sample, error)) Log(error);
        return std::make_shared<dataserver::LiveDataStore>(sample, folder, options.generateOnly);
    }
    Log("serving the last good live files of " + folder->Directory() + " until the next refresh");
    // A restart within the period serves what the last refresh wrote and asks the source when the period
    // is over, so that restarts never make it ask more often.
    if (const auto last = folder->LastSaved()) {
        const auto age = std::chrono::system_clock::now() - *last;
        const auto period = liveConfig.schedule.period;
        if (age >= std::chrono::system_clock::duration::zero() && age < period) {
            liveConfig.firstDelay = std::chrono::duration_cast<std::chrono::milliseconds>(period - age);
        }
    }
    return std::make_shared<dataserver::LiveDataStore>(std::move(*lastGood), folder, options.generateOnly);
}

void LogLiveSource(const dataserver::ServerOptions& options, const dataserver::CityList& cities,
                   const dataserver::LiveRefresher::Config& config) {
    const std::size_t count = cities.Cities().size();
    const std::size_t batches = (count + config.source.batchSize - 1) / config.source.batchSize;
    Log("live weather from " + options.sourceUrl + " (Open-Meteo.com, CC BY 4.0): " + std::to_string(count) +
        " cities (" + std::to_string(cities.AddedCount()) + " added) in " + std::to_string(batches) +
        (batches == 1 ? " request" : " requests") + ", every " +
        dataserver::DescribeDuration(config.schedule.period) + " and up to " +
        dataserver::DescribeDuration(config.schedule.jitter) + " more");
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    dataserver::ServerEnvironment environment;
    if (const char* state = std::getenv("STATE_DIRECTORY")) environment.stateDirectory = state;
    const dataserver::OptionsResult parsed = dataserver::ParseServerOptions(args, environment);
    if (!parsed.ok) {
        std::fprintf(stderr, "plimbo-dataserver: %s\nTry 'plimbo-dataserver --help' for the options.\n",
                     parsed.error.c_str());
        return kExitUsageError;
    }
    const dataserver::ServerOptions& options = parsed.options;
    if (options.showHelp) {
        std::fputs(dataserver::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("plimbo-dataserver %s\n", build_config::kVersion);
        return 0;
    }

    std::string error;
    const std::optional<dataserver::SampleData> sample =
        dataserver::SampleData::Parse(dataserver::BundledSampleTables(), error);
    if (!sample) {
        Log("the bundled sample data is broken: " + error);
        return kExitRuntimeError;
    }
    dataserver::DataFiles files = dataserver::BuildDataFiles(*sample);

    if (!options.writeSampleDir.empty()) {
        // Written as a generator writes (a web server may be serving the folder), and never taken for live
        // files afterwards (SaveSample removes a refresh stamp).
        const dataserver::LiveStateFolder folder(options.writeSampleDir);
        if (!folder.Prepare(error) || !folder.SaveSample(files, error)) {
            Log(error);
            return kExitRuntimeError;
        }
        Log("wrote " + std::to_string(files.size()) + " data files to " + options.writeSampleDir);
        return 0;
    }

    std::optional<dataserver::ServerAccount> account;
    if (!options.generateOnly && !LoadAccount(options, account)) return kExitRuntimeError;

    const bool live = options.source == dataserver::WeatherSource::kOpenMeteo;
    std::shared_ptr<const dataserver::CityList> cities;
    std::optional<dataserver::LiveRefresher::Config> liveConfig;
    if (live) {
        dataserver::InitSourceHttp();  // before any thread starts
        cities = LoadCities(*sample, options.citiesFile);
        if (!cities) return kExitRuntimeError;
        liveConfig = LiveConfig(options, cities->Cities().size());
    }

    std::shared_ptr<dataserver::DataFileSource> source;
    std::shared_ptr<dataserver::DataFileSink> sink;
    if (live) {
        auto store = MakeLiveStore(options, files, *liveConfig);
        if (!store) return kExitRuntimeError;
        source = store;
        sink = store;
    } else if (options.dataDir.empty()) {
        auto memory = std::make_shared<dataserver::MemoryDataFiles>(std::move(files));
        source = memory;
        sink = memory;
    } else {
        int written = 0;
        if (!dataserver::WriteDataFiles(options.dataDir, files, false, written, error)) {
            Log(error);
            return kExitRuntimeError;
        }
        if (written > 0) {
            Log("wrote " + std::to_string(written) + " missing data files from the sample to " +
                options.dataDir);
        }
        auto directory = std::make_shared<dataserver::DirectoryDataFiles>(options.dataDir);
        source = directory;
        sink = directory;
    }

    // The signals are taken by a thread of their own (sigwait), so they are blocked before any other thread
    // starts and inherit the mask. SIGUSR1 only wakes that thread when the server stops by itself.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails (EFBIG) and the refresh says so, instead of ending the server.
    std::signal(SIGXFSZ, SIG_IGN);

    if (options.generateOnly) {
        Log("writing the " + std::to_string(dataserver::DataFileLanguages().size()) + " data files to " +
            options.dataDir + " (no socket: a web server serves them)");
        LogLiveSource(options, *cities, *liveConfig);
        dataserver::LiveRefresher generator(cities, sink, std::move(*liveConfig));
        generator.Start();
        int received = 0;
        do {
            sigwait(&signals, &received);
        } while (received == SIGUSR1);
        Log(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
        generator.Stop();
        return 0;
    }

    dataserver::DataServerConfig config;
    config.basePath = options.basePath;
    config.account = std::move(account);
    config.cityCount = static_cast<int>(live ? cities->Cities().size() : sample->Cities().size());
    config.bundledSample = options.dataDir.empty() && !live;
    config.liveSource = live;
    config.accessLog = options.accessLog;
    config.log = Log;
    // Places users add by name: only with the live source, which can fetch their weather.
    std::shared_ptr<dataserver::PlaceService> places;
    if (live) {
        dataserver::PlaceService::Config placeConfig;
        placeConfig.geocoderUrl = options.geocoderUrl;
        placeConfig.userAgent = liveConfig->source.userAgent;
        placeConfig.log = Log;
        places = std::make_shared<dataserver::PlaceService>(cities, options.dataDir, std::move(placeConfig));
        cities = places->Cities();
        config.places = places;
    }
    const bool needsAccount = config.account.has_value();
    dataserver::DataServer server(std::move(config), std::move(source));

    // A socket passed by systemd (socket activation) or one of our own on --port.
    dataserver::ListenSocket socket;
    std::string listenError;
    const dataserver::PassedSocketResult passed = dataserver::TakePassedSocket(socket, listenError);
    if (passed == dataserver::PassedSocketResult::kError ||
        (passed == dataserver::PassedSocketResult::kNone &&
         !dataserver::OpenListenSocket(options.port, socket, listenError)) ||
        !server.Listen(std::move(socket), listenError)) {
        Log(listenError);
        return kExitRuntimeError;
    }
    std::printf("%s\n", server.BaseUrl().c_str());
    std::fflush(stdout);
    Log("serving " + std::to_string(dataserver::DataFileLanguages().size()) + " data files at " +
        server.BaseUrl() +
        (live                      ? " from the live source"
         : options.dataDir.empty() ? " from the bundled sample"
                                   : " from " + options.dataDir) +
        (needsAccount ? ", account required" : ", without an account") +
        (passed == dataserver::PassedSocketResult::kPassed ? ", on the socket systemd passed" : ""));

    std::unique_ptr<dataserver::LiveRefresher> refresher;
    if (liveConfig) {
        LogLiveSource(options, *cities, *liveConfig);
        refresher = std::make_unique<dataserver::LiveRefresher>(cities, sink, std::move(*liveConfig));
        if (places) {
            places->OnChanged([&refresher](std::shared_ptr<const dataserver::CityList> list, int addedId) {
                refresher->ChangeCities(std::move(list), addedId);
            });
        }
        refresher->Start();
    }

    std::atomic<bool> finished{false};
    std::thread signalThread([&] {
        int received = 0;
        sigwait(&signals, &received);
        if (!finished) {
            Log(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
            // The refresher first: a place being added waits for it and is then cut short.
            if (refresher) refresher->Stop();
            server.Stop();
        }
    });
    const bool ok = server.Run();
    if (refresher) refresher->Stop();
    finished = true;
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    if (!ok) {
        Log("the server stopped on an error");
        return kExitRuntimeError;
    }
    return 0;
}
