// The data server's limits against small, short attacks over real sockets on 127.0.0.1: each limit of
// data_server.h is met by a client that breaks it, while good clients are still answered. Times are shortened
// through ServerLimits; sizes use the program's own constants.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "dataserver/data_server.h"
#include "dataserver/sample_data.h"
#include "tests/dataserver/raw_client.h"

namespace dataserver {
namespace {

using dataserver_test::RawConnection;
using dataserver_test::StatusOf;
using namespace std::chrono_literals;

constexpr const char* kGoodRequest = "GET /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// A connection that has begun its request (the server takes a connection only once its first bytes came).
std::unique_ptr<RawConnection> Begun(int port, const char* from = "127.0.0.1") {
    auto connection = std::make_unique<RawConnection>(port, from);
    connection->Send("GET /plimbo/");
    return connection;
}

class DataServerLimits : public testing::Test {
protected:
    void Start(ServerLimits limits, bool accessLog = false) {
        std::string error;
        static const SampleData sample = *SampleData::Parse(BundledSampleTables(), error);
        DataServerConfig config;
        config.limits = limits;
        config.accessLog = accessLog;
        config.log = [this](std::string_view line) {
            const std::lock_guard<std::mutex> lock(logMutex_);
            log_.emplace_back(line);
        };
        fileSize_ = BuildDataFiles(sample).at("plimbo_eng.txt").size();
        server_ = std::make_unique<DataServer>(std::move(config),
                                               std::make_unique<MemoryDataFiles>(BuildDataFiles(sample)));
        port_ = server_->Bind(0);
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_->Run(); });
    }

    void StopServer() {
        if (!thread_.joinable()) return;
        server_->Stop();
        thread_.join();
    }

    void TearDown() override { StopServer(); }

    // Waits until the server holds `count` connections (it takes them on its own threads).
    bool WaitForConnections(std::size_t count) {
        for (auto waited = 0ms; waited < dataserver_test::kRawLimit; waited += 2ms) {
            if (server_->OpenConnections() == count) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    bool WaitForLog(const std::string& text) {
        for (auto waited = 0ms; waited < dataserver_test::kRawLimit; waited += 5ms) {
            if (LogHas(text)) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    bool LogHas(const std::string& text) {
        const std::lock_guard<std::mutex> lock(logMutex_);
        for (const std::string& line : log_) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> Log() {
        const std::lock_guard<std::mutex> lock(logMutex_);
        return log_;
    }

    // A whole good request on a connection of its own: the status, or 0 when none came.
    int GoodRequest(const char* from = "127.0.0.1") {
        RawConnection connection(port_, from);
        if (!connection.Connected() || !connection.Send(kGoodRequest)) return 0;
        const std::string answer = connection.ReadAnswer();
        return answer.size() >= fileSize_ ? StatusOf(answer) : 0;
    }

    std::unique_ptr<DataServer> server_;
    std::thread thread_;
    int port_ = -1;
    std::size_t fileSize_ = 0;
    std::mutex logMutex_;
    std::vector<std::string> log_;  // guarded by logMutex_
};

struct BodyCase {
    const char* name;
    const char* head;  // sent whole; the body it announces never follows
    int status;
};

TEST_F(DataServerLimits, ABodyIsRefusedWithoutBeingRead) {
    Start({});
    const BodyCase cases[] = {
        {"400 MB announced on a data path",
         "GET /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 400000000\r\n\r\n", 413},
        {"chunked on a data path",
         "GET /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", 413},
        {"a body with HEAD", "HEAD /plimbo/plimbo_deu.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n",
         413},
        {"a body on the product page", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n", 413},
        {"POST of 400 MB",
         "POST /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 400000000\r\n\r\n", 405},
        {"100-continue asked",
         "PUT /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
         "Content-Length: 400000000\r\n\r\n",
         405},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(port_);
        ASSERT_TRUE(connection.Connected());
        ASSERT_TRUE(connection.Send(c.head));
        // The answer comes although the body never does, and the connection ends with it: nothing waits for
        // (or reads) the body.
        bool closed = false;
        const std::string answer = connection.ReadUntilClosed(closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
        EXPECT_EQ(answer.find("HTTP/1.1 100"), std::string::npos);
        EXPECT_EQ(answer.find("Dedaro"), std::string::npos);
    }
    EXPECT_EQ(GoodRequest(), 200);
    StopServer();
    EXPECT_TRUE(LogHas("4 requests with a body")) << testing::PrintToString(Log());
}

TEST_F(DataServerLimits, RequestHeadMustFitTheConnectionMemory) {
    Start({});
    const std::string small(kConnectionMemoryBytes / 8, 'a');
    const std::string large(2 * kConnectionMemoryBytes, 'a');
    {
        RawConnection connection(port_);
        ASSERT_TRUE(connection.Send("GET /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: x\r\nX-Pad: " + small +
                                    "\r\n\r\n"));
        EXPECT_EQ(StatusOf(connection.ReadAnswer()), 200);
    }
    for (const std::string& request :
         {"GET /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: x\r\nX-Pad: " + large + "\r\n\r\n",
          "GET /plimbo/" + large + " HTTP/1.1\r\nHost: x\r\n\r\n"}) {
        RawConnection connection(port_);
        connection.Send(request);  // the server may close before it has taken all
        bool closed = false;
        const std::string answer = connection.ReadUntilClosed(closed);
        EXPECT_TRUE(closed);
        const int status = StatusOf(answer);
        EXPECT_TRUE(status == 431 || status == 414 || status == 0) << answer.substr(0, 200);
    }
    EXPECT_EQ(GoodRequest(), 200);
}

TEST_F(DataServerLimits, SlowRequestIsCutOffAtTheDeadlineHoweverSteadilyItTrickles) {
    ServerLimits limits;
    limits.requestDeadline = 800ms;
    Start(limits);
    RawConnection slow(port_);
    ASSERT_TRUE(slow.Connected());
    const auto began = std::chrono::steady_clock::now();
    const std::string request = kGoodRequest;
    // One byte every 50 ms: far inside the idle limit, so only the deadline for the whole request stops it.
    bool cut = false;
    for (std::size_t i = 0; i + 4 < request.size() && !cut; ++i) {
        if (!slow.Send(request.substr(i, 1))) cut = true;
        bool closed = false;
        slow.ReadUntilClosed(closed, 50ms);
        cut = cut || closed;
    }
    if (!cut) slow.ReadUntilClosed(cut);
    EXPECT_TRUE(cut);
    EXPECT_GE(std::chrono::steady_clock::now() - began, limits.requestDeadline);
    // A request that takes its time within the deadline is answered.
    {
        RawConnection patient(port_);
        ASSERT_TRUE(patient.Send("GET /plimbo/plimbo_eng.txt HTTP/1.1\r\n"));
        std::this_thread::sleep_for(100ms);  // a pause inside the request, far below the deadline
        ASSERT_TRUE(patient.Send("Host: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(StatusOf(patient.ReadAnswer()), 200);
    }
    StopServer();
    EXPECT_TRUE(LogHas("1 request not complete within 800 ms")) << testing::PrintToString(Log());
}

TEST_F(DataServerLimits, IdleKeptAliveConnectionIsClosed) {
    ServerLimits limits;
    limits.idleTimeout = 1s;
    limits.requestDeadline = 60s;  // so that only the idle limit applies
    Start(limits);
    RawConnection connection(port_);
    ASSERT_TRUE(connection.Send(kGoodRequest));
    EXPECT_EQ(StatusOf(connection.ReadAnswer()), 200);
    ASSERT_TRUE(connection.Send(kGoodRequest));  // kept alive: a second request on it
    EXPECT_EQ(StatusOf(connection.ReadAnswer()), 200);
    const auto idleSince = std::chrono::steady_clock::now();
    bool closed = false;
    EXPECT_EQ(connection.ReadUntilClosed(closed), "");
    EXPECT_TRUE(closed);
    EXPECT_GE(std::chrono::steady_clock::now() - idleSince, 500ms);
}

TEST_F(DataServerLimits, PerAddressLimitRefusesTheNextConnectionOfThatAddressOnly) {
    ServerLimits limits;
    limits.maxConnections = 8;
    limits.maxConnectionsPerAddress = 3;
    limits.evictionGrace = 60s;  // none of the held ones makes room
    Start(limits);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) held.push_back(Begun(port_));
    ASSERT_TRUE(WaitForConnections(3));

    RawConnection refused(port_);
    refused.Send(kGoodRequest);
    bool closed = false;
    EXPECT_EQ(refused.ReadUntilClosed(closed), "");
    EXPECT_TRUE(closed);
    // Another loopback address is still served.
    EXPECT_EQ(GoodRequest("127.0.0.2"), 200);

    held.pop_back();
    ASSERT_TRUE(WaitForConnections(2));
    EXPECT_EQ(GoodRequest(), 200);
    StopServer();
    EXPECT_TRUE(LogHas("1 connection over the limit of 3 per address")) << testing::PrintToString(Log());
}

TEST_F(DataServerLimits, ConnectionLimitRefusesTheNextConnection) {
    ServerLimits limits;
    limits.maxConnections = 4;
    limits.evictionGrace = 60s;
    Start(limits);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (const char* from : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        held.push_back(Begun(port_, from));
    }
    ASSERT_TRUE(WaitForConnections(4));
    RawConnection refused(port_, "127.0.0.5");
    refused.Send(kGoodRequest);
    bool closed = false;
    EXPECT_EQ(refused.ReadUntilClosed(closed), "");
    EXPECT_TRUE(closed);
    held.clear();
    ASSERT_TRUE(WaitForConnections(0));
    EXPECT_EQ(GoodRequest("127.0.0.5"), 200);
    StopServer();
    EXPECT_TRUE(LogHas("1 connection over the limit of 4")) << testing::PrintToString(Log());
}

TEST_F(DataServerLimits, AtTheLimitTheLongestWaitingConnectionMakesRoomForAGoodClient) {
    ServerLimits limits;
    limits.maxConnections = 8;
    limits.maxConnectionsPerAddress = 3;
    Start(limits);
    // Three connections that begin a request and stall fill the address's share, as a flood from 127.0.0.1
    // would.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(Begun(port_));
        ASSERT_TRUE(WaitForConnections(idle.size()));  // in this order
    }
    EXPECT_EQ(GoodRequest(), 200);
    bool closed = false;
    EXPECT_EQ(idle.front()->ReadUntilClosed(closed), "");
    EXPECT_TRUE(closed) << "the oldest idle connection made room";
    StopServer();
    EXPECT_TRUE(LogHas("1 waiting connection closed to make room at a limit"))
        << testing::PrintToString(Log());
}

TEST_F(DataServerLimits, GoodClientIsAnsweredWhileAFloodFromItsAddressFillsEveryConnection) {
    ServerLimits limits;
    limits.maxConnections = 400;
    limits.maxConnectionsPerAddress = 200;
    Start(limits);
    // 240 connections from 127.0.0.1 (the good client's address too) that begin a request and send no more,
    // each opened again when the server has closed it (every 10 ms, at most 2000 times: the loopback ports of
    // a loaded test machine are not to run out).
    constexpr int kFlood = 240;
    constexpr int kReopenings = 2000;
    std::atomic<bool> attacking{true};
    std::atomic<int> reopened{0};
    std::thread attacker([&] {
        std::vector<std::unique_ptr<RawConnection>> flood;
        for (int i = 0; i < kFlood; ++i) flood.push_back(Begun(port_));
        while (attacking) {
            for (auto& connection : flood) {
                bool closed = false;
                connection->ReadUntilClosed(closed, 0ms);
                if (closed && reopened < kReopenings) {
                    connection = Begun(port_);
                    ++reopened;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
    });
    struct Join {
        std::atomic<bool>& attacking;
        std::thread& attacker;
        ~Join() {
            attacking = false;
            attacker.join();
        }
    } join{attacking, attacker};
    // The address's share is full (cut connections of the flood may still be closing).
    for (auto waited = 0ms;
         server_->OpenConnections() < limits.maxConnectionsPerAddress && waited < dataserver_test::kRawLimit;
         waited += 2ms) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_GE(server_->OpenConnections(), limits.maxConnectionsPerAddress);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(GoodRequest(), 200) << i;
}

TEST_F(DataServerLimits, ConnectionsThatSendNothingTakeNoPlaceOfTheServers) {
    ServerLimits limits;
    limits.maxConnectionsPerAddress = 5;
    limits.requestDeadline = 60s;  // so that only the deferred accept keeps them out
    Start(limits);
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(std::make_unique<RawConnection>(port_));
        ASSERT_TRUE(silent.back()->Connected());
    }
    EXPECT_EQ(GoodRequest(), 200);
    // The good one is closed and gone; the silent ones never came to the server.
    EXPECT_TRUE(WaitForConnections(0));
    StopServer();
    EXPECT_FALSE(LogHas("closed to make room")) << testing::PrintToString(Log());
}

TEST_F(DataServerLimits, HalfClosedRequestIsAnswered) {
    // The answer comes at once; a kept-alive connection then closes at the idle limit, shortened here.
    ServerLimits limits;
    limits.idleTimeout = 1s;
    Start(limits);
    for (const char* request : {"GET /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                                "GET /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: x\r\n\r\n",
                                "GET /plimbo/plimbo_eng.txt HTTP/1.0\r\n\r\n"}) {
        SCOPED_TRACE(request);
        RawConnection connection(port_);
        ASSERT_TRUE(connection.Send(request));
        connection.CloseWrite();
        bool closed = false;
        const std::string answer = connection.ReadUntilClosed(closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(StatusOf(answer), 200);
        EXPECT_GE(answer.size(), fileSize_);
    }
}

TEST_F(DataServerLimits, GoodClientIsAnsweredWhileASlowlorisRuns) {
    ServerLimits limits;
    limits.requestDeadline = 2s;
    Start(limits);
    // Fifty connections that each send a header byte every 100 ms and open again when cut off: more than a
    // thread-per-connection server has threads.
    std::atomic<bool> attacking{true};
    std::thread attacker([&] {
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < 50; ++i) slow.push_back(std::make_unique<RawConnection>(port_));
        const std::string head = "GET /plimbo/plimbo_eng.txt HTTP/1.1\r\nX-Slow: ";
        std::size_t sent = 0;
        while (attacking) {
            for (auto& connection : slow) {
                if (!connection->Send(sent == 0 ? head : "a"))
                    connection = std::make_unique<RawConnection>(port_);
            }
            ++sent;
            std::this_thread::sleep_for(100ms);
        }
    });
    ASSERT_TRUE(WaitForConnections(50));
    httplib::Client client("127.0.0.1", port_);
    for (int i = 0; i < 20; ++i) {
        const auto res = client.Get("/plimbo/plimbo_eng.txt");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body.size(), fileSize_);
    }
    attacking = false;
    attacker.join();
}

TEST_F(DataServerLimits, LogSumsUpRefusalsAndHasNoLinePerGoodRequest) {
    ServerLimits limits;
    limits.refusalSummaryPeriod = 200ms;
    Start(limits);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GoodRequest(), 200);
    for (int i = 0; i < 3; ++i) {
        RawConnection connection(port_);
        connection.Send("GET /plimbo/plimbo_eng.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n");
        bool closed = false;
        connection.ReadUntilClosed(closed);
    }
    // One line for the three, on its own, within the summary period.
    ASSERT_TRUE(WaitForLog("3 requests with a body"));
    for (const std::string& line : Log()) {
        EXPECT_EQ(line.find("GET"), std::string::npos) << line;
        EXPECT_EQ(line.find("plimbo_eng"), std::string::npos) << line;
    }
}

TEST(DataServerListenSocket, BurstOfConnectionsWaitsInTheBacklog) {
    // A backlog of the kernel's default 5 drops the SYNs of a burst, and each dropped client retries only
    // after a second or more; ours takes them all at once, before a single accept.
    ListenSocket socket;
    std::string error;
    ASSERT_TRUE(OpenListenSocket(0, socket, error)) << error;
    constexpr int kBurst = 300;
    static_assert(kBurst < kListenBacklog);
    std::vector<std::unique_ptr<RawConnection>> burst;
    for (int i = 0; i < kBurst; ++i) {
        burst.push_back(std::make_unique<RawConnection>(socket.Port()));
        ASSERT_TRUE(burst.back()->Connected()) << i;
    }
}

TEST(DataServerListenSocket, PortInUseIsRefusedWithAClearMessage) {
    ListenSocket first;
    std::string error;
    ASSERT_TRUE(OpenListenSocket(0, first, error)) << error;
    ListenSocket second;
    EXPECT_FALSE(OpenListenSocket(first.Port(), second, error));
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(first.Port())), std::string::npos) << error;
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    EXPECT_NE(error.find("--port"), std::string::npos) << error;
}

TEST(DataServerLimitsText, HelpStatesTheLimitsAndTheMemoryCap) {
    const std::string text = LimitsText();
    for (const std::string& part :
         {std::to_string(kMaxConnections), std::to_string(kMaxConnectionsPerAddress),
          std::to_string(kConnectionMemoryBytes / 1024) + " KiB",
          std::to_string(kProcessMemoryCapBytes / (1024 * 1024)) + " MiB"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // The cap holds every connection at its memory limit with room for the rest.
    EXPECT_LT(kMaxConnections * (kConnectionMemoryBytes + 4096), kProcessMemoryCapBytes);
}

}  // namespace
}  // namespace dataserver
