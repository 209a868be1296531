// plimbo-dataserver: serves the frog program's weather data files on 127.0.0.1 (see README.md). Prints the
// address of the data files as its first line on standard output, then logs to standard error until SIGINT
// or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "dataserver/data_file_store.h"
#include "dataserver/data_files.h"
#include "dataserver/data_server.h"
#include "dataserver/sample_data.h"
#include "dataserver/server_account.h"
#include "dataserver/server_options.h"

namespace {

constexpr int kExitRuntimeError = 1;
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
        result = dataserver::ReadAccountFile(options.accountFile);
    } else if (fromEnvironment) {
        result = dataserver::ParseAccount(fromEnvironment, "the environment variable " + variable);
    } else {
        return true;
    }
    ::unsetenv(variable.c_str());
    if (!result.account) {
        Log(result.error);
        return false;
    }
    account = std::move(result.account);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const dataserver::OptionsResult parsed = dataserver::ParseServerOptions(args);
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
        int written = 0;
        if (!dataserver::WriteDataFiles(options.writeSampleDir, files, true, written, error)) {
            Log(error);
            return kExitRuntimeError;
        }
        Log("wrote " + std::to_string(written) + " data files to " + options.writeSampleDir);
        return 0;
    }

    std::optional<dataserver::ServerAccount> account;
    if (!LoadAccount(options, account)) return kExitRuntimeError;

    std::unique_ptr<dataserver::DataFileSource> source;
    if (options.dataDir.empty()) {
        source = std::make_unique<dataserver::MemoryDataFiles>(std::move(files));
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
        source = std::make_unique<dataserver::DirectoryDataFiles>(options.dataDir);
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

    dataserver::DataServerConfig config;
    config.basePath = options.basePath;
    config.account = std::move(account);
    config.cityCount = static_cast<int>(sample->Cities().size());
    config.bundledSample = options.dataDir.empty();
    config.log = Log;
    const bool needsAccount = config.account.has_value();
    dataserver::DataServer server(std::move(config), std::move(source));

    if (server.Bind(options.port) < 0) {
        Log("cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " + std::strerror(errno));
        return kExitRuntimeError;
    }
    std::printf("%s\n", server.BaseUrl().c_str());
    std::fflush(stdout);
    Log("serving " + std::to_string(dataserver::DataFileLanguages().size()) + " data files at " +
        server.BaseUrl() +
        (options.dataDir.empty() ? " from the bundled sample" : " from " + options.dataDir) +
        (needsAccount ? ", account required" : ", without an account"));

    std::atomic<bool> finished{false};
    std::thread signalThread([&] {
        int received = 0;
        sigwait(&signals, &received);
        if (!finished) {
            Log(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
            server.Stop();
        }
    });
    const bool ok = server.Run();
    finished = true;
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    if (!ok) {
        Log("the server stopped on an error");
        return kExitRuntimeError;
    }
    return 0;
}
