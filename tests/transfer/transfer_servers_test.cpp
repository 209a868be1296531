// Whole jobs against real peers on 127.0.0.1: nginx with auth_basic, tinyproxy, and scripted servers that
// misbehave. Failures loopback cannot produce come from the curl client's injected faults.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QByteArray>

#include "platform/curl_http_client.h"
#include "tests/transfer/support/fake_http_client.h"
#include "tests/transfer/support/job_harness.h"
#include "tests/transfer/support/test_servers.h"
#include "transfer/transfer_thread.h"

namespace {

using plimbo_test::JobHarness;
using plimbo_test::ScriptedServer;

const char kRecords[] =
    "<ort=@Berlin@land=@Deutschland@ortID=@182@art=@sonnig@artID=@1@t\xB0"
    "C=@21@t\xB0"
    "F=@70@vd=@01.06.@Dedaro>\n"
    "<ort=@Wien@land=@\x85sterreich@ortID=@183@art=@Regen@artID=@4@t\xB0"
    "C=@15@t\xB0"
    "F=@59@vd=@01.06.@Dedaro>\n";

// Gives the text a job is expected to hold: each line feed becomes a carriage return and line
// feed, so "a\nb" becomes "a\r\nb". The input must not contain such pairs already, since they
// would gain a second carriage return.
std::string Widened(std::string_view text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

bool HasRecords(std::string_view text) {
    return text.find("Dedaro>") != std::string_view::npos;
}

// Fills in the web server's account and leaves the proxy fields at their defaults, so a test that
// wants a proxy sets those itself.
CTransferSettings Account(std::string user, std::string password) {
    CTransferSettings settings;
    settings.m_bServerNeedsAccount = true;
    settings.m_strServerUserName = std::move(user);
    settings.m_strServerPassword = std::move(password);
    return settings;
}

class TransferServersTest : public testing::Test {
protected:
    void StartNginx() {
        if (!plimbo_test::ProgramExists("nginx")) GTEST_SKIP() << "nginx is not installed";
        nginx_ = std::make_unique<plimbo_test::NginxServer>(
            std::map<std::string, std::string>{{"/plimbo/plimbo_deu.txt", kRecords},
                                               {"/plimbo/plimbo_eng.bin", kRecords},
                                               {"/open/plimbo_eng.txt", kRecords}},
            std::map<std::string, std::string>{{"frog", "jar-glass"}});
        std::string error;
        ASSERT_TRUE(nginx_->Start(error)) << error;
    }
    std::unique_ptr<plimbo_test::TinyproxyServer> StartProxy(std::string user = {},
                                                             std::string password = {}) {
        if (!plimbo_test::ProgramExists("tinyproxy")) return nullptr;
        auto proxy = std::make_unique<plimbo_test::TinyproxyServer>(std::move(user), std::move(password));
        std::string error;
        EXPECT_TRUE(proxy->Start(error)) << error;
        return proxy;
    }

    platform::CurlHttpClient curl_;
    // Wraps the real client and records the configurations used. The tests count them to see
    // retries: one for a job without a retry, two for a job with one.
    plimbo_test::RecordingHttpClient client_{curl_};
    JobHarness harness_;
    std::unique_ptr<plimbo_test::NginxServer> nginx_;
};

TEST_F(TransferServersTest, NginxDeliversTheFileAfterChallengingForTheAccount) {
    StartNginx();
    const std::string address = nginx_->Url("/plimbo/plimbo_deu.txt");
    const auto job =
        harness_.Start(address, Account("frog", "jar-glass"), client_, harness_.FastTimings(), HasRecords);
    ASSERT_TRUE(harness_.WaitForDone());
    EXPECT_FALSE(job->m_bFailed);
    EXPECT_EQ(job->m_strText, Widened(kRecords));
    EXPECT_EQ(harness_.Boxes().Count(), 0u);
    EXPECT_EQ(nginx_->AccessLog(), (std::vector<std::string>{"GET /plimbo/plimbo_deu.txt HTTP/1.0|401|-",
                                                             "GET /plimbo/plimbo_deu.txt HTTP/1.0|200|frog"}))
        << "first without the account, which goes only in answer to the challenge";
    const auto ids = harness_.MessageIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), UM_TRANSFERSTATUS), ids.end())
        << "curl's progress reaches the window";
    for (const std::string& text : harness_.ShownTexts())
        EXPECT_EQ(text.find("jar-glass"), std::string::npos);
    EXPECT_EQ(harness_.MaxNesting(), 1) << "closing in the completion handling must not re-enter the handler";
}

// Three failures that arrive as complete replies: a refused account, a missing file, and a type
// that is not text. No acceptance function is passed, so the records' content has no part in the
// result.
TEST_F(TransferServersTest, NginxFailures) {
    StartNginx();
    const struct {
        const char* name;
        const char* path;
        const char* password;
    } cases[] = {
        {"wrong password", "/plimbo/plimbo_deu.txt", "wrong"},
        {"missing file", "/plimbo/plimbo_xx.txt", "jar-glass"},
        {"not a text type", "/plimbo/plimbo_eng.bin", "jar-glass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case, because the done flag, the messages and the boxes of a
        // harness are not reset between jobs.
        JobHarness harness;
        const std::string address = nginx_->Url(c.path);
        const auto job = harness.Start(address, Account("frog", c.password), client_, harness.FastTimings());
        ASSERT_TRUE(harness.WaitForDone());
        EXPECT_TRUE(job->m_bFailed);
        EXPECT_EQ(job->m_strText, "");
        // Comparing the whole list also proves that there was one box and no more.
        EXPECT_EQ(harness.Boxes().Texts(), std::vector<QString>{QString::fromStdString("Error " + address)});
    }
}

TEST_F(TransferServersTest, ThroughTinyproxyWithItsOwnAccount) {
    StartNginx();
    auto proxy = StartProxy("proxy-frog", "proxy-pass");
    if (!proxy) GTEST_SKIP() << "tinyproxy is not installed";
    CTransferSettings settings = Account("frog", "jar-glass");
    settings.m_bUseProxy = true;
    settings.m_strProxyHost = "127.0.0.1";
    settings.m_nProxyPort = proxy->Port();
    settings.m_bProxyNeedsAccount = true;
    settings.m_strProxyUserName = "proxy-frog";
    settings.m_strProxyPassword = "proxy-pass";
    const auto job = harness_.Start(nginx_->Url("/plimbo/plimbo_deu.txt"), settings, client_,
                                    harness_.FastTimings(), HasRecords);
    ASSERT_TRUE(harness_.WaitForDone());
    EXPECT_FALSE(job->m_bFailed);
    EXPECT_EQ(job->m_strText, Widened(kRecords));
    const auto configs = client_.Configs();
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].accessType, platform::kAccessProxy);
    EXPECT_EQ(configs[0].proxyName, "127.0.0.1:" + std::to_string(proxy->Port()));
    // tinyproxy writes its log line on its own time: give a loaded machine a moment.
    const auto logged = [&] { return proxy->Log().find("/plimbo/plimbo_deu.txt") != std::string::npos; };
    for (int i = 0; i < 200 && !logged(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(logged()) << proxy->Log();
    for (const std::string& text : harness_.ShownTexts())
        EXPECT_EQ(text.find("proxy-pass"), std::string::npos);
}

// The server's account is correct here, so the proxy's refusal is the one thing that can fail the
// job.
TEST_F(TransferServersTest, AProxyThatWantsAnAccountFailsTheJob) {
    StartNginx();
    auto proxy = StartProxy("proxy-frog", "proxy-pass");
    if (!proxy) GTEST_SKIP() << "tinyproxy is not installed";
    CTransferSettings settings = Account("frog", "jar-glass");
    settings.m_bUseProxy = true;
    settings.m_strProxyHost = "127.0.0.1";
    settings.m_nProxyPort = proxy->Port();  // no proxy account: tinyproxy answers 407
    const std::string address = nginx_->Url("/plimbo/plimbo_deu.txt");
    const auto job = harness_.Start(address, settings, client_, harness_.FastTimings());
    ASSERT_TRUE(harness_.WaitForDone());
    EXPECT_TRUE(job->m_bFailed) << "a status other than 200 is a failure, and no retry follows it";
    EXPECT_EQ(client_.Configs().size(), 1u);
    // The box names the address the job was started with, not the proxy that refused.
    EXPECT_EQ(harness_.Boxes().Texts(), std::vector<QString>{QString::fromStdString("Error " + address)});
}

TEST_F(TransferServersTest, MisbehavingServers) {
    const std::string body(20000, 'd');
    const struct {
        const char* name;
        ScriptedServer::Handler handler;
        size_t requests;  // a failed request is sent once more, on a fresh session
    } cases[] = {
        {"wrong content type",
         ScriptedServer::Answer(ScriptedServer::Reply(200, "application/json", "{\"records\": []}")), 1},
        {"a page without records",
         ScriptedServer::Answer(ScriptedServer::Reply(200, "text/html", "<html>Welcome to the hotel</html>")),
         1},
        {"reset in the middle of the body",
         [&](ScriptedServer::Connection& c) {
             const std::string reply = ScriptedServer::Reply(200, "text/plain", "<a Dedaro>" + body);
             c.Write(std::string_view(reply).substr(0, 5000));
             c.Sleep(std::chrono::milliseconds(30));
             c.Reset();
         },
         1},
        {"accepts and never answers", [](ScriptedServer::Connection& c) { c.WaitForPeerClose(); }, 2},
        {"a trickle slower than the stall rate",
         [](ScriptedServer::Connection& c) {
             c.Write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n<a Dedaro>");
             c.WaitForPeerClose();
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.handler);
        JobHarness harness;
        const std::string address = server.Url("/plimbo/plimbo_deu.txt");
        const auto job =
            harness.Start(address, Account("frog", "pw"), client_, harness.FastTimings(), HasRecords);
        ASSERT_TRUE(harness.WaitForDone());
        EXPECT_TRUE(job->m_bFailed);
        EXPECT_EQ(harness.Boxes().Texts(), std::vector<QString>{QString::fromStdString("Error " + address)});
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), c.requests);
        if (c.requests == 2) {
            EXPECT_NE(requests[1].find("\r\nUser-Agent: 127.0.0.1\r\n"), std::string::npos) << requests[1];
            ASSERT_EQ(harness.Waits().size(), 1u) << "the stall was a time-out: one wait before the retry";
        }
    }
}

TEST_F(TransferServersTest, ASteadyTrickleEndsAtTheRequestLimit) {
    ScriptedServer server([](ScriptedServer::Connection& c) {
        c.Write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n<a Dedaro>");
        while (c.Write("x") && c.Sleep(std::chrono::milliseconds(20))) {
        }
    });
    CTransferTimings timings = harness_.FastTimings();
    timings.stallTimeout = std::chrono::milliseconds(1000);
    timings.requestTimeout = std::chrono::milliseconds(500);
    const auto job =
        harness_.Start(server.Url("/plimbo/plimbo_deu.txt"), Account("frog", "pw"), client_, timings);
    ASSERT_TRUE(harness_.WaitForDone());
    EXPECT_TRUE(job->m_bFailed);
    EXPECT_EQ(server.Requests().size(), 1u) << "the head had come: a read error, not a retried request";
}

TEST_F(TransferServersTest, TheServerAccountGoesOnlyInAnswerToAChallengeAndIntoNoText) {
    int served = 0;
    ScriptedServer server([&](ScriptedServer::Connection& c) {
        c.Write(served++ == 0 ? ScriptedServer::Reply(401, "text/html", "no",
                                                      "WWW-Authenticate: Basic realm=\"plimbo\"\r\n")
                              : ScriptedServer::Reply(200, "text/plain", kRecords));
    });
    const auto job = harness_.Start(server.Url("/plimbo/plimbo_deu.txt"), Account("frog", "jar-glass"),
                                    client_, harness_.FastTimings(), HasRecords);
    ASSERT_TRUE(harness_.WaitForDone());
    EXPECT_FALSE(job->m_bFailed);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
    const std::string basic = "Authorization: Basic " + QByteArray("frog:jar-glass").toBase64().toStdString();
    EXPECT_NE(requests[1].find(basic), std::string::npos) << requests[1];
    const auto texts = harness_.ShownTexts();
    EXPECT_FALSE(texts.empty());
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("jar-glass"), std::string::npos) << text;
        EXPECT_EQ(text.find(QByteArray("frog:jar-glass").toBase64().toStdString()), std::string::npos)
            << text;
    }
}

// Both faults happen before any server is reached, and in both the job tries a second session
// before it gives up. The time-out is preceded by a wait and the failed name lookup is not.
TEST_F(TransferServersTest, InjectedFailuresAreRetriedOnce) {
    const struct {
        const char* name;
        platform::HttpFault fault;
        size_t waits;
    } cases[] = {
        {"name not resolved", platform::HttpFault::kNameNotResolved, 0},
        {"connect time-out", platform::HttpFault::kConnectTimeout, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // curl_ is shared by the cases, so the fault of the previous case has to go first.
        curl_.ClearFaults();
        curl_.InjectFault("weather.example", c.fault);
        JobHarness harness;
        // A recorder for each case, so that its count of configurations starts at zero.
        plimbo_test::RecordingHttpClient client(curl_);
        CTransferTimings timings = harness.FastTimings();
        timings.connectTimeout = std::chrono::milliseconds(20);
        const std::string address = "http://weather.example:8417/plimbo/plimbo_deu.txt";
        const auto job = harness.Start(address, Account("frog", "pw"), client, timings);
        ASSERT_TRUE(harness.WaitForDone());
        EXPECT_TRUE(job->m_bFailed);
        EXPECT_EQ(harness.Waits().size(), c.waits);
        const auto configs = client.Configs();
        ASSERT_EQ(configs.size(), 2u);
        // The agent is the host alone: the address has "weather.example:8417", and the port is
        // left out.
        EXPECT_EQ(configs[1].agent, "weather.example");
        EXPECT_EQ(harness.Boxes().Texts(), std::vector<QString>{QString::fromStdString("Error " + address)});
    }
}

TEST_F(TransferServersTest, StopForGoodEndsAStalledRequestAtOnce) {
    bool addressSent = false;
    ScriptedServer server([](ScriptedServer::Connection& c) { c.WaitForPeerClose(); });
    CTransferTimings timings = harness_.FastTimings();
    timings.stallTimeout = std::chrono::minutes(10);  // only the stop can end it
    timings.requestTimeout = std::chrono::minutes(10);
    harness_.onMessage = [&](const CTransferMessage& m) { addressSent |= m.message == UM_TRANSFERADDRESS; };
    const auto job =
        harness_.Start(server.Url("/plimbo/plimbo_deu.txt"), Account("frog", "pw"), client_, timings);
    ASSERT_TRUE(plimbo_test::PumpEventsUntil([&] { return addressSent && !server.Requests().empty(); }));
    EXPECT_TRUE(harness_.Worker()->StopForGood());
    EXPECT_TRUE(job->m_bFailed);
    EXPECT_EQ(harness_.Boxes().Count(), 0u);
    EXPECT_EQ(client_.Configs().size(), 1u) << "no retry after a stop";
}

}  // namespace
