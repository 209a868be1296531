#include "transfer/transfer_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "build_config.h"
#include "tests/transfer/support/fake_http_client.h"
#include "tests/transfer/support/job_harness.h"

namespace {

using platform::HttpOption;
using namespace platform::http_error;
using plimbo_test::FakeAccount;
using plimbo_test::FakeHttpClient;
using plimbo_test::FakeReply;
using plimbo_test::JobHarness;

const char kAddress[] = "http://127.0.0.1:8417/plimbo/plimbo_deu.txt";

FakeReply Ok(std::vector<std::string> chunks, std::string contentType = "text/plain") {
    FakeReply reply;
    reply.chunks = std::move(chunks);
    reply.contentType = std::move(contentType);
    return reply;
}

FakeReply Failing(int sendError) {
    FakeReply reply;
    reply.sendError = sendError;
    return reply;
}

CTransferSettings ServerAccount(std::string user = "frog", std::string password = "s3cret!") {
    CTransferSettings settings;
    settings.m_bServerNeedsAccount = true;
    settings.m_strServerUserName = std::move(user);
    settings.m_strServerPassword = std::move(password);
    return settings;
}

std::string ErrorBoxText(const std::string& address) {
    return "Error " + address;
}

class TransferThreadTest : public testing::Test {
protected:
    FakeHttpClient client_;
    JobHarness harness_;
};

TEST_F(TransferThreadTest, SplitAddress) {
    const struct {
        const char* address;
        const char* server;
        const char* object;
        uint16_t port;
        bool secure;
    } cases[] = {
        {"http://127.0.0.1:8417/plimbo/plimbo_deu.txt", "127.0.0.1", "/plimbo/plimbo_deu.txt", 8417, false},
        {"http://weather.example", "weather.example", "/", 80, false},                // "/" appended first
        {"http://weather.example/plimbo", "weather.example", "/plimbo/", 80, false},  // no "." : "/" appended
        {"http://weather.example/v1.2/data", "weather.example", "/v1.2/data", 80, false},
        {"http://weather.example/p", "weather.example", "/p/", 80, false},
        {"https://weather.example/plimbo_eng.txt", "weather.example", "/plimbo_eng.txt", 443, true},
        {"HTTPS://weather.example:8443/x.txt", "weather.example", "/x.txt", 8443, true},
        {"http://frog:pw@weather.example/x.txt", "weather.example", "/x.txt", 80, false},
        // The account ends at the last '@': its password may hold what ends an authority elsewhere.
        {"http://frog:pa/ss@weather.example/x.txt", "weather.example", "/x.txt", 80, false},
        {"http://frog:p?w#d@weather.example:8417/x.txt", "weather.example", "/x.txt", 8417, false},
        {"http://fr@g:p@ss@weather.example/x.txt", "weather.example", "/x.txt", 80, false},
        // Ports: the largest there is, and numbers above it, which fall back to the scheme's port (they
        // must not wrap around: 65617 is 65536 + 81, 4294967377 is 2^32 + 81).
        {"http://weather.example:65535/x.txt", "weather.example", "/x.txt", 65535, false},
        {"http://weather.example:65617/x.txt", "weather.example", "/x.txt", 80, false},
        {"https://weather.example:4294967377/x.txt", "weather.example", "/x.txt", 443, true},
        {"http://weather.example:80a/x.txt", "weather.example", "/x.txt", 80, false},
        {"http://[::1]:8417/x.txt", "::1", "/x.txt", 8417, false},
        {"http://weather.example/x.txt?lang=de", "weather.example", "/x.txt?lang=de", 80, false},
        {"weather.example/x.txt", "", "", 80, false},  // no scheme: nothing found
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto job = CreateTransferJob(c.address, 1, {}, {});
        auto worker = CTransferThread::Create(job, client_);
        ASSERT_TRUE(worker->SplitAddress(*job));
        EXPECT_EQ(job->m_strServer, c.server);
        EXPECT_EQ(job->m_strObject, c.object);
        EXPECT_EQ(job->m_nPort, c.port);
        EXPECT_EQ(job->m_bSecure, c.secure);
        EXPECT_EQ(job->m_strAddress, c.address) << "the job's address stays as given";
    }
    auto empty = CreateTransferJob("", 1, {}, {});
    EXPECT_FALSE(CTransferThread::Create(empty, client_)->SplitAddress(*empty));
}

TEST(DisplayAddress, ShowsNoAccount) {
    const struct {
        const char* address;
        const char* shown;
    } cases[] = {
        {"http://127.0.0.1:8417/plimbo/", "http://127.0.0.1:8417/plimbo/"},
        {"http://frog:pw@weather.example/x.txt", "http://weather.example/x.txt"},
        {"http://frog:pa/ss@weather.example/x.txt", "http://weather.example/x.txt"},
        {"http://frog:p?w#d@weather.example:8417/x.txt?a=b", "http://weather.example:8417/x.txt?a=b"},
        {"https://fr@g:p@ss@[::1]:8417/", "https://[::1]:8417/"},
        {"http://@weather.example/", "http://weather.example/"},
        {"frog:pw@weather.example/x.txt", "weather.example/x.txt"},  // no scheme: no account shown either
        {"http://weather.example", "http://weather.example"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayAddress(c.address), c.shown) << c.address;
}

TEST_F(TransferThreadTest, ReadBodyAppendsExactlyTheBytesReadWideningEachLineFeed) {
    // 10000 bytes handed over as 4095, 4095 and 1810: a longer earlier read must not leak into a shorter one.
    std::string body;
    for (int i = 0; body.size() < 10000; ++i) body += (i % 7 == 0) ? "\r\n" : (i % 5 == 0 ? "\n" : "abc");
    body.resize(10000);
    body[4094] = '\n';  // a line feed at a chunk's end
    body[4095] = '\n';  // and at the next one's start
    client_.Queue(Ok({body.substr(0, 4095), body.substr(4095, 4095), body.substr(8190)}));

    std::string expected;
    for (char c : body) expected += (c == '\n') ? std::string("\r\n") : std::string(1, c);

    auto job = CreateTransferJob(kAddress, 1, {}, harness_.Window().Target());
    auto worker = CTransferThread::Create(job, client_);
    ASSERT_TRUE(worker->OpenSession(*job));
    ASSERT_TRUE(worker->SplitAddress(*job));
    EXPECT_TRUE(worker->ReadBody(job->m_strServer, job->m_strObject, *job, false));
    EXPECT_EQ(job->m_strText.size(), expected.size());
    EXPECT_EQ(job->m_strText, expected);
    EXPECT_NE(job->m_strText.find("\r\r\n"), std::string::npos) << "CR LF arrives as CR CR LF";
}

TEST_F(TransferThreadTest, TheContentTypeMustContainTextInAnyCase) {
    const struct {
        const char* contentType;
        bool accepted;
    } cases[] = {
        {"text/plain", true},
        {"text/html; charset=iso-8859-1", true},
        {"application/x-text", true},
        {"application/octet-stream", false},
        {"Text/Plain", true},
        {"TEXT/PLAIN", true},
        {"APPLICATION/OCTET-STREAM", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        client_.Queue(Ok({"<x>"}, c.contentType));
        auto job = CreateTransferJob(kAddress, 1, {}, {});
        auto worker = CTransferThread::Create(job, client_);
        ASSERT_TRUE(worker->OpenSession(*job));
        ASSERT_TRUE(worker->SplitAddress(*job));
        EXPECT_EQ(worker->ReadBody(job->m_strServer, job->m_strObject, *job, false), c.accepted);
        EXPECT_EQ(job->m_strText, c.accepted ? "<x>" : "");
    }
}

TEST_F(TransferThreadTest, TheBodyLimitHoldsForTheWidenedText) {
    // 60 bytes with 40 line feeds become 100 bytes: exactly the limit passes, one line feed more does not.
    const std::string fits = std::string(20, 'x') + std::string(40, '\n');
    const std::string over = fits + "\n";
    const struct {
        const char* name;
        std::string body;
        bool accepted;
    } cases[] = {{"widened to the limit", fits, true}, {"widened past the limit", over, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client_.Queue(Ok({c.body}));
        CTransferTimings timings;
        timings.maxBodySize = 100;
        auto job = CreateTransferJob(kAddress, 1, {}, {});
        auto worker = CTransferThread::Create(job, client_, timings);
        ASSERT_TRUE(worker->OpenSession(*job));
        ASSERT_TRUE(worker->SplitAddress(*job));
        EXPECT_EQ(worker->ReadBody(job->m_strServer, job->m_strObject, *job, false), c.accepted);
        EXPECT_EQ(job->m_strText.size(), c.accepted ? 100u : 0u);
    }
}

TEST_F(TransferThreadTest, AnAccountWithoutAUserNameIsNoAccount) {
    const struct {
        const char* name;
        CTransferSettings settings;
        bool serverAccount, proxyAccount;
    } cases[] = {
        {"server account", ServerAccount("frog", "pw"), true, false},
        {"no user name", ServerAccount("", "pw"), false, false},
        {"nothing at all", ServerAccount("", ""), false, false},
        {"proxy without a user name",
         [] {
             CTransferSettings s = ServerAccount("", "");
             s.m_bUseProxy = s.m_bProxyNeedsAccount = true;
             s.m_strProxyHost = "proxy.example";
             s.m_strProxyPassword = "pp";
             return s;
         }(),
         false, false},
        {"proxy account",
         [] {
             CTransferSettings s = ServerAccount("", "");
             s.m_bUseProxy = s.m_bProxyNeedsAccount = true;
             s.m_strProxyHost = "proxy.example";
             s.m_strProxyUserName = "pu";
             return s;
         }(),
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpClient client;
        JobHarness harness;
        client.Queue(Ok({"<x>"}));
        harness.Start(kAddress, c.settings, client, harness.FastTimings());
        ASSERT_TRUE(harness.WaitForDone());
        const auto sessions = client.Sessions();
        ASSERT_FALSE(sessions.empty());
        ASSERT_FALSE(sessions[0].connections.empty());
        EXPECT_EQ(sessions[0].connections[0].serverAccount.has_value(), c.serverAccount);
        EXPECT_EQ(sessions[0].connections[0].proxyAccount.has_value(), c.proxyAccount);
    }
    // The retry on a fresh session sets the server account by itself: the same rule there.
    FakeHttpClient client;
    JobHarness harness;
    client.Queue(Failing(kTimeout));
    client.Queue(Ok({"<x>"}));
    harness.Start(kAddress, ServerAccount("", "pw"), client, harness.FastTimings());
    ASSERT_TRUE(harness.WaitForDone());
    const auto sessions = client.Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    ASSERT_FALSE(sessions[1].connections.empty());
    EXPECT_FALSE(sessions[1].connections[0].serverAccount.has_value());
}

TEST_F(TransferThreadTest, SendGetRequestResults) {
    auto job = CreateTransferJob(kAddress, 1, {}, {});
    auto worker = CTransferThread::Create(job, client_);
    EXPECT_EQ(worker->SendGetRequest("127.0.0.1", "/x.txt"), 1) << "no session";
    ASSERT_TRUE(worker->OpenSession(*job));
    EXPECT_EQ(worker->SendGetRequest("", "/x.txt"), 0);
    EXPECT_EQ(worker->SendGetRequest("127.0.0.1", ""), 0);
    FakeReply noStatus = Ok({});
    noStatus.status = 0;
    client_.Queue(noStatus);
    EXPECT_EQ(worker->SendGetRequest("127.0.0.1", "/x.txt"), 2);
    FakeReply notFound = Ok({});
    notFound.status = 404;
    client_.Queue(notFound);
    EXPECT_EQ(worker->SendGetRequest("127.0.0.1", "/y.txt"), 404);
    const auto sessions = client_.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_EQ(sessions[0].connections.size(), 1u) << "the connection to the same server is reused";
    EXPECT_EQ(sessions[0].connections[0].objects, (std::vector<std::string>{"/x.txt", "/y.txt"}));
}

TEST_F(TransferThreadTest, OpensTheFirstSessionWithTheAgentTheProxyAndTheLimits) {
    CTransferSettings settings = ServerAccount();
    settings.m_bUseProxy = true;
    settings.m_strProxyHost = "proxy";
    settings.m_nProxyPort = 8080;
    settings.m_bProxyNeedsAccount = true;
    settings.m_strProxyUserName = "pu";
    settings.m_strProxyPassword = "pp";
    client_.Queue(Ok({"<r>"}));
    CTransferTimings timings;  // the program's own limits
    timings.joinLimit = std::chrono::milliseconds(2000);
    const auto job = harness_.Start(kAddress, settings, client_, timings);
    ASSERT_TRUE(harness_.WaitForDone());

    const auto sessions = client_.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto& first = sessions[0];
    EXPECT_EQ(first.config.agent, std::string("User-Agent: QVX/1.0.0.3 (") + build_config::kAgentUrl + ")");
    EXPECT_EQ(first.config.accessType, platform::kAccessProxy);
    EXPECT_EQ(first.config.proxyName, "proxy:8080");
    EXPECT_EQ(first.config.context, job->m_dwThreadID);
    EXPECT_EQ(first.options.at(HttpOption::kConnectTimeout), 30000u);
    EXPECT_EQ(first.options.at(HttpOption::kConnectBackoff), 1000u);
    EXPECT_EQ(first.options.at(HttpOption::kConnectRetries), 1u);
    EXPECT_EQ(first.options.at(HttpOption::kStallTimeout), 30000u);
    EXPECT_EQ(first.options.at(HttpOption::kRequestTimeout), 120000u);
    EXPECT_EQ(first.options.at(HttpOption::kMaxBodySize), 64u * 1024 * 1024);
    ASSERT_EQ(first.connections.size(), 1u);
    EXPECT_EQ(first.connections[0].server, "127.0.0.1");
    EXPECT_EQ(first.connections[0].port, 8417);
    EXPECT_EQ(first.connections[0].serverAccount, (FakeAccount{"frog", "s3cret!"}));
    EXPECT_EQ(first.connections[0].proxyAccount, (FakeAccount{"pu", "pp"}));
    EXPECT_FALSE(job->m_bFailed);
    EXPECT_EQ(job->m_strText, "<r>");
}

TEST_F(TransferThreadTest, AFailedRequestIsRetriedOnceOnAFreshSessionWithoutTheProxy) {
    const struct {
        const char* name;
        std::vector<FakeReply> replies;
        size_t waits;  // the one-second wait comes only after a time-out
        bool failed;
    } cases[] = {
        {"time-out, then success", {Failing(kTimeout), Ok({"<r>"})}, 1, false},
        {"name not resolved, then success", {Failing(kNameNotResolved), Ok({"<r>"})}, 0, false},
        {"two time-outs", {Failing(kTimeout), Failing(kTimeout)}, 1, true},
        {"reset, then refused", {Failing(kConnectionReset), Failing(kCannotConnect)}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpClient client;
        JobHarness harness;
        for (const auto& reply : c.replies) client.Queue(reply);
        CTransferSettings settings = ServerAccount();
        settings.m_bUseProxy = true;
        settings.m_strProxyHost = "proxy";
        settings.m_nProxyPort = 3128;
        settings.m_bProxyNeedsAccount = true;
        settings.m_strProxyUserName = "pu";
        settings.m_strProxyPassword = "pp";
        const auto job = harness.Start(kAddress, settings, client, harness.FastTimings());
        ASSERT_TRUE(harness.WaitForDone());

        const auto sessions = client.Sessions();
        ASSERT_EQ(sessions.size(), 2u);
        const auto& retry = sessions[1];
        EXPECT_EQ(retry.config.agent, "127.0.0.1") << "the server name is the retry's agent";
        EXPECT_EQ(retry.config.accessType, platform::kAccessPreconfig);
        EXPECT_EQ(retry.config.proxyName, "");
        EXPECT_EQ(retry.options.at(HttpOption::kConnectRetries), 2u);
        ASSERT_EQ(retry.connections.size(), 1u);
        EXPECT_EQ(retry.connections[0].port, 8417) << "the explicit port holds in the retry too";
        EXPECT_EQ(retry.connections[0].serverAccount, (FakeAccount{"frog", "s3cret!"}));
        EXPECT_FALSE(retry.connections[0].proxyAccount);
        EXPECT_EQ(harness.Waits().size(), c.waits);
        if (c.waits) {
            EXPECT_EQ(harness.Waits()[0], std::chrono::milliseconds(1000));
        }
        EXPECT_EQ(job->m_bFailed, c.failed);
        EXPECT_EQ(harness.Boxes().Count(), c.failed ? 1u : 0u);
        // Status texts come only from the first session: the retry's has no notify window.
        EXPECT_EQ(client.OpenHandles(), 0) << "the completion handling closed everything";
    }
}

TEST_F(TransferThreadTest, ASuccessfulJobSendsItsMessagesInOrder) {
    FakeReply reply = Ok({"<a Dedaro>\n"});
    reply.progress = {{platform::http_status::kResolvingName, "127.0.0.1"}, {43, ""}};
    client_.Queue(reply);
    const auto job = harness_.Start(kAddress, ServerAccount(), client_, harness_.FastTimings());
    ASSERT_TRUE(harness_.WaitForDone());
    ASSERT_TRUE(harness_.WaitForWorkerEnd());

    EXPECT_FALSE(job->m_bFailed);
    EXPECT_EQ(job->m_strText, "<a Dedaro>\r\n");
    EXPECT_EQ(job->m_strServer, "127.0.0.1");
    EXPECT_EQ(job->m_strObject, "/plimbo/plimbo_deu.txt");
    EXPECT_EQ(harness_.Boxes().Count(), 0u);
    const auto& messages = harness_.Messages();
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages.front().message, UM_TRANSFERADDRESS);
    EXPECT_EQ(messages.front().text, kAddress);
    EXPECT_EQ(messages.back().message, UM_TRANSFERDONE);
    EXPECT_TRUE(messages.back().carriesTheJob);
    const auto& body = messages[messages.size() - 2];
    EXPECT_EQ(body.message, UM_TRANSFERBODY);
    EXPECT_EQ(body.wParam, job->m_dwThreadID);
    EXPECT_TRUE(body.carriesTheJob);
    // Each status text is followed by the address text of the request.
    std::vector<std::string> statusTexts;
    for (size_t i = 0; i + 1 < messages.size(); ++i) {
        if (messages[i].message != UM_TRANSFERSTATUS) continue;
        statusTexts.push_back(messages[i].text);
        EXPECT_EQ(messages[i + 1].message, UM_TRANSFERADDRESS);
        EXPECT_EQ(messages[i + 1].text, "127.0.0.1/plimbo/plimbo_deu.txt");
    }
    EXPECT_EQ(statusTexts, (std::vector<std::string>{"resolving name for 127.0.0.1", "Unknown status: 43"}));
    EXPECT_EQ(harness_.Started()->ThreadId(), job->m_dwThreadID);
    EXPECT_EQ(client_.OpenHandles(), 0) << "the completion handling closed everything";
}

TEST_F(TransferThreadTest, FailuresBeforeTheRequestAreSilent) {
    {
        client_.RefuseSessions(kInternalError);
        const auto job = harness_.Start(kAddress, ServerAccount(), client_, harness_.FastTimings());
        ASSERT_TRUE(harness_.WaitForDone());
        EXPECT_TRUE(job->m_bFailed);
    }
    JobHarness harness;
    FakeHttpClient client;
    const auto job = harness.Start("", ServerAccount(), client, harness.FastTimings());
    ASSERT_TRUE(harness.WaitForDone());
    EXPECT_TRUE(job->m_bFailed);
    EXPECT_EQ(harness_.Boxes().Count() + harness.Boxes().Count(), 0u);
}

TEST_F(TransferThreadTest, FailedReadsShowTheErrorBoxWithTheAddress) {
    FakeReply notFound = Ok({"gone"});
    notFound.status = 404;
    FakeReply octets = Ok({"\x01\x02"}, "application/octet-stream");
    FakeReply broken = Ok({"<a Dedaro>", "<b"});
    broken.readError = kConnectionReset;
    FakeReply huge = Ok({std::string(4095, 'x')});
    huge.readError = kNotEnoughMemory;
    const struct {
        const char* name;
        FakeReply reply;
        std::string address;
        std::string shown;
        std::string textLeft;
    } cases[] = {
        {"404", notFound, kAddress, kAddress, ""},
        {"not text", octets, kAddress, kAddress, ""},
        {"reset while reading", broken, kAddress, kAddress, "<a Dedaro><b"},
        {"over the body limit", huge, kAddress, kAddress, ""},
        {"an account in the address is not shown", notFound, "http://frog:s3cret!@127.0.0.1:8417/x.txt",
         "http://127.0.0.1:8417/x.txt", ""},
        {"nor one whose password holds / ? #", notFound, "http://frog:s3cret/?#@127.0.0.1:8417/x.txt",
         "http://127.0.0.1:8417/x.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpClient client;
        JobHarness harness;
        client.Queue(c.reply);
        const auto job = harness.Start(c.address, ServerAccount(), client, harness.FastTimings());
        ASSERT_TRUE(harness.WaitForDone());
        EXPECT_TRUE(job->m_bFailed);
        EXPECT_EQ(job->m_strText, c.textLeft);
        const auto shown = harness.Boxes().Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text.toStdString(), ErrorBoxText(c.shown));
        EXPECT_EQ(shown[0].icon, platform::MessageIcon::Error);
        EXPECT_EQ(shown[0].buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(shown[0].caption, "Plimbo");
        for (const std::string& text : harness.ShownTexts())
            EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
        EXPECT_EQ(harness.CountOf(UM_TRANSFERBODY), 0u);
    }
}

TEST_F(TransferThreadTest, AReplyWithoutRecordsFailsTheJob) {
    client_.Queue(Ok({"<html>Please log in to the hotel network</html>"}, "text/html"));
    const auto job = harness_.Start(kAddress, ServerAccount(), client_, harness_.FastTimings(),
                                    [](std::string_view text) { return text.find("Dedaro>") != text.npos; });
    ASSERT_TRUE(harness_.WaitForDone());
    EXPECT_TRUE(job->m_bFailed);
    EXPECT_EQ(harness_.Boxes().Texts(), std::vector<QString>{QString::fromStdString(ErrorBoxText(kAddress))});
}

TEST_F(TransferThreadTest, TheErrorBoxIsShownOnTheUserInterfaceThreadWhileTheWorkerWaits) {
    FakeReply notFound = Ok({});
    notFound.status = 404;
    client_.Queue(notFound);
    bool onUiThread = false;
    bool workerWaited = false;
    harness_.Boxes().onShow = [&](const platform::MessageRequest&) {
        onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        workerWaited = !harness_.Started()->HasEnded() && !harness_.Done();
    };
    harness_.Start(kAddress, ServerAccount(), client_, harness_.FastTimings());
    ASSERT_TRUE(harness_.WaitForDone());
    EXPECT_TRUE(onUiThread);
    EXPECT_TRUE(workerWaited);
    EXPECT_EQ(harness_.MessageIds().back(), UM_TRANSFERDONE) << "the job ends after the box was closed";
}

TEST_F(TransferThreadTest, CredentialsAppearInNoText) {
    CTransferSettings settings = ServerAccount("frog-user", "frog-pass");
    settings.m_bUseProxy = true;
    settings.m_strProxyHost = "127.0.0.1";
    settings.m_nProxyPort = 3128;
    settings.m_bProxyNeedsAccount = true;
    settings.m_strProxyUserName = "proxy-user";
    settings.m_strProxyPassword = "proxy-pass";
    FakeReply unauthorized = Ok({"denied"});
    unauthorized.status = 401;
    unauthorized.progress = {{platform::http_status::kResolvingName, "127.0.0.1"},
                             {platform::http_status::kNameResolved, "127.0.0.1"}};
    client_.Queue(unauthorized);
    harness_.Start(kAddress, settings, client_, harness_.FastTimings());
    ASSERT_TRUE(harness_.WaitForDone());
    EXPECT_TRUE(harness_.Job()->m_bFailed);
    const auto texts = harness_.ShownTexts();
    EXPECT_GE(texts.size(), 4u);
    for (const std::string& text : texts) {
        for (const char* secret : {"frog-user", "frog-pass", "proxy-user", "proxy-pass"})
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
}

// Stopping at shutdown, wherever the worker is: it ends within the join limit, nothing more reaches the
// window (no UM_TRANSFERDONE, no box), and the job is failed.
TEST_F(TransferThreadTest, StopForGoodAtEachStep) {
    enum class Where { InTheRequest, InAStatusMessage, InTheErrorBox, InTheRetryWait, BeforeTheStart };
    const struct {
        const char* name;
        Where where;
    } cases[] = {
        {"in the request", Where::InTheRequest},
        {"in a status message", Where::InAStatusMessage},
        {"in the error box", Where::InTheErrorBox},
        {"in the wait before the retry", Where::InTheRetryWait},
        {"before the thread runs", Where::BeforeTheStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpClient client;
        JobHarness harness;
        CTransferTimings timings = harness.FastTimings();
        bool stopped = false;
        bool endedInTime = false;
        const auto stop = [&] {
            if (stopped) return;
            stopped = true;
            endedInTime = harness.Worker()->StopForGood();
        };
        switch (c.where) {
            case Where::InTheRequest: {
                FakeReply blocked;
                blocked.blockUntilAbort = true;
                client.Queue(blocked);
                harness.onMessage = [&](const CTransferMessage& m) {
                    if (m.message == UM_TRANSFERADDRESS) QTimer::singleShot(50, [&] { stop(); });
                };
                break;
            }
            case Where::InAStatusMessage: {
                FakeReply reply = Ok({"<r>"});
                reply.progress = {{platform::http_status::kResolvingName, "127.0.0.1"}};
                client.Queue(reply);
                harness.onMessage = [&](const CTransferMessage& m) {
                    if (m.message == UM_TRANSFERSTATUS) stop();
                };
                break;
            }
            case Where::InTheErrorBox: {
                FakeReply notFound = Ok({});
                notFound.status = 404;
                client.Queue(notFound);
                harness.Boxes().onShow = [&](const platform::MessageRequest&) { stop(); };
                break;
            }
            case Where::InTheRetryWait:
                client.Queue(Failing(kTimeout));
                client.Queue(Ok({"<r>"}));
                timings.wait = {};  // the real wait, which only a cancel cuts short
                timings.retryWait = std::chrono::minutes(10);
                harness.onMessage = [&](const CTransferMessage& m) {
                    if (m.message == UM_TRANSFERADDRESS) QTimer::singleShot(50, [&] { stop(); });
                };
                break;
            case Where::BeforeTheStart:
                break;
        }
        const auto job = harness.Start(kAddress, ServerAccount(), client, timings);
        if (c.where == Where::BeforeTheStart) stop();
        ASSERT_TRUE(plimbo_test::PumpEventsUntil([&] { return stopped; }));
        EXPECT_TRUE(endedInTime);
        EXPECT_TRUE(harness.Started()->HasEnded());
        plimbo_test::PumpEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_FALSE(harness.Done());
        EXPECT_EQ(harness.CountOf(UM_TRANSFERDONE), 0u);
        EXPECT_TRUE(job->m_bFailed);
        EXPECT_LE(harness.Boxes().Count(), c.where == Where::InTheErrorBox ? 1u : 0u);
        EXPECT_EQ(client.OpenHandles(), 0);
    }
}

TEST_F(TransferThreadTest, AWorkerThatCannotBeStoppedIsLeftBehindAndTouchesNothingMore) {
    std::promise<void> release;
    FakeReply stuck = Ok({"<r>"});
    stuck.blockIgnoringAbort = release.get_future().share();
    stuck.progress = {{platform::http_status::kConnectingToServer, ""}};  // sent from inside the request
    client_.Queue(stuck);
    CTransferTimings timings = harness_.FastTimings();
    timings.joinLimit = std::chrono::milliseconds(50);
    bool inTheRequest = false;
    harness_.onMessage = [&](const CTransferMessage& m) { inTheRequest |= m.message == UM_TRANSFERSTATUS; };
    const auto job = harness_.Start(kAddress, ServerAccount(), client_, timings);
    ASSERT_TRUE(plimbo_test::PumpEventsUntil(
        [&] { return inTheRequest && harness_.CountOf(UM_TRANSFERADDRESS) == 2; }));
    const size_t messagesBefore = harness_.Messages().size();

    EXPECT_FALSE(harness_.Worker()->StopForGood()) << "the worker is stuck in the HTTP client";
    EXPECT_FALSE(harness_.Started()->HasEnded());
    release.set_value();
    ASSERT_TRUE(harness_.WaitForWorkerEnd());
    EXPECT_EQ(harness_.Messages().size(), messagesBefore) << "nothing reached the window after the stop";
    EXPECT_EQ(harness_.Boxes().Count(), 0u);
    EXPECT_EQ(client_.OpenHandles(), 0) << "the worker closed its own handles";
}

TEST_F(TransferThreadTest, EachWorkerHasItsOwnId) {
    auto first = CreateTransferJob(kAddress, 1, {}, {});
    auto second = CreateTransferJob(kAddress, 1, {}, {});
    const auto a = CTransferThread::Create(first, client_);
    const auto b = CTransferThread::Create(second, client_);
    EXPECT_NE(a->ThreadId(), 0u);
    EXPECT_NE(a->ThreadId(), b->ThreadId());
    EXPECT_EQ(first->m_dwThreadID, a->ThreadId());
    EXPECT_EQ(first->m_pWorker.lock(), a);
}

}  // namespace
