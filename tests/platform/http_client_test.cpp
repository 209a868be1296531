#include "platform/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/curl_http_client.h"
#include "tests/transfer/support/test_servers.h"

namespace {

using namespace platform;
using plimbo_test::ScriptedServer;

// An error of 0 means success or a step that was not reached. After an openError the later fields
// keep their defaults, and after a sendError nothing is read, so readError stays 0. The tables
// below use this to tell a failure before the reply's head from one in its body.
struct Outcome {
    int openError = 0;
    int sendError = 0;
    int status = 0;
    std::string contentType;
    std::string body;
    int readError = 0;
    std::vector<std::pair<int, std::string>> progress;

    // Drops the info texts and keeps the order in which the codes arrived.
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& [code, info] : progress) codes.push_back(code);
        return codes;
    }
    int Count(int code) const {
        const std::vector<int> codes = Codes();
        return int(std::count(codes.begin(), codes.end(), code));
    }
};

/// True when `sequence` appears in `codes` in this order (other codes may stand between).
bool InOrder(const std::vector<int>& codes, const std::vector<int>& sequence) {
    // next is the position in sequence still to be found, and each code can satisfy one position
    // only. With codes 1, 5, 2, 2, 3 and sequence 1, 2, 3 it moves at the 1, the first 2 and the
    // 3, which gives true. A code listed twice in sequence must therefore be reported twice.
    size_t next = 0;
    for (int code : codes) {
        if (next < sequence.size() && code == sequence[next]) ++next;
    }
    return next == sequence.size();
}

struct Account {
    std::string user, password;
};

class CurlHttpClientTest : public testing::Test {
protected:
    struct Request {
        std::string server = "127.0.0.1";
        uint16_t port = 0;
        std::string object = "/data.txt";
        HttpSessionConfig config;
        std::vector<std::pair<HttpOption, uint32_t>> options;
        std::optional<Account> serverAccount, proxyAccount;
        // Smaller than the largest bodies used here, so that the read loop is tested too: 10000
        // bytes take at least three reads.
        size_t readSize = 4095;
    };

    Outcome Fetch(const Request& request) {
        Outcome outcome;
        HttpOpened<HttpSession> session = client_.OpenSession(request.config);
        if (!session.handle) {
            outcome.openError = session.error;
            return outcome;
        }
        session.handle->EnableStatusCallback([&](uint32_t, int code, std::string_view info) {
            outcome.progress.emplace_back(code, std::string(info));
        });
        for (const auto& [option, value] : request.options) session.handle->SetOption(option, value);
        {
            HttpOpened<HttpConnection> connection =
                session.handle->GetHttpConnection(request.server, request.port, false);
            if (!connection.handle) {
                outcome.openError = connection.error;
                return outcome;
            }
            if (request.serverAccount)
                connection.handle->SetServerAccount(request.serverAccount->user,
                                                    request.serverAccount->password);
            if (request.proxyAccount)
                connection.handle->SetProxyAccount(request.proxyAccount->user,
                                                   request.proxyAccount->password);
            HttpOpened<HttpRequest> get = connection.handle->OpenRequest(request.object);
            if (!get.handle) {
                outcome.openError = get.error;
                return outcome;
            }
            outcome.sendError = get.handle->Send();
            outcome.status = get.handle->StatusCode();
            outcome.contentType = get.handle->ContentType();
            if (outcome.sendError == 0) {
                std::vector<char> buffer(request.readSize);
                for (;;) {
                    size_t count = 0;
                    outcome.readError = get.handle->Read(buffer.data(), buffer.size(), count);
                    if (outcome.readError || count == 0) break;
                    outcome.body.append(buffer.data(), count);
                }
            }
        }
        return outcome;
    }

    Request To(const ScriptedServer& server, std::string object = "/data.txt") {
        Request request;
        request.port = server.Port();
        request.object = std::move(object);
        // The agent text begins with its own "User-Agent: " and has to be sent unchanged, so the
        // header line on the wire shows that name twice.
        request.config.agent = "User-Agent: QVX/1.0.0.3 (https://agent.example/)";
        return request;
    }

    CurlHttpClient client_;
};

TEST_F(CurlHttpClientTest, SendsAnHttp10GetThatBypassesCaches) {
    ScriptedServer server(
        ScriptedServer::Answer(ScriptedServer::Reply(200, "text/plain; charset=x", "<a>\nb")));
    const Outcome outcome = Fetch(To(server, "/plimbo/plimbo_deu.txt"));
    ASSERT_EQ(outcome.sendError, 0);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.contentType, "text/plain; charset=x");
    EXPECT_EQ(outcome.body, "<a>\nb");
    EXPECT_EQ(outcome.readError, 0);

    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string head = server.Requests()[0];
    EXPECT_EQ(head.rfind("GET /plimbo/plimbo_deu.txt HTTP/1.0\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: User-Agent: QVX/1.0.0.3 (https://agent.example/)\r\n"),
              std::string::npos);
    EXPECT_NE(head.find("\r\nPragma: no-cache\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
    EXPECT_EQ(head.find("\r\nAccept:"), std::string::npos) << "no accept types are sent";
    EXPECT_EQ(head.find("Authorization"), std::string::npos);
}

TEST_F(CurlHttpClientTest, ReportsProgressFromCurlsHooks) {
    ScriptedServer server(ScriptedServer::Answer(ScriptedServer::Reply(200, "text/plain", "x")));
    Request request = To(server);
    request.server = "localhost";  // resolved from the hosts file, never through DNS
    const Outcome outcome = Fetch(request);
    ASSERT_EQ(outcome.sendError, 0);
    using namespace http_status;
    EXPECT_TRUE(
        InOrder(outcome.Codes(),
                {kHandleCreated, kHandleCreated, kResolvingName, kNameResolved, kConnectingToServer,
                 kConnectedToServer, kSendingRequest, kRequestSent, kReceivingResponse, kResponseReceived,
                 kClosingConnection, kConnectionClosed, kRequestComplete, kHandleClosing, kHandleClosing}))
        << testing::PrintToString(outcome.Codes());
    for (const auto& [code, info] : outcome.progress) {
        if (code == kResolvingName) {
            EXPECT_EQ(info, "localhost");
        }
        if (code == kNameResolved) {
            EXPECT_TRUE(info == "127.0.0.1" || info == "::1") << info;
        }
    }
}

TEST_F(CurlHttpClientTest, SendsAnAccountOnlyInAnswerToAChallenge) {
    struct Case {
        const char* name;
        const char* challenge;       // empty: the server asks for nothing
        const char* expectedScheme;  // of the second request
    };
    const Case cases[] = {
        {"no challenge", "", nullptr},
        {"basic", "WWW-Authenticate: Basic realm=\"plimbo\"\r\n", "Authorization: Basic dXNlcjpzZWNyZXQ="},
        {"digest beats basic",
         "WWW-Authenticate: Basic realm=\"p\"\r\nWWW-Authenticate: Digest realm=\"p\", "
         "nonce=\"0123456789abcdef\", qop=\"auth\"\r\n",
         "Authorization: Digest username=\"user\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int served = 0;
        ScriptedServer server([&](ScriptedServer::Connection& connection) {
            const bool challenge = *c.challenge && served++ == 0;
            connection.Write(challenge ? ScriptedServer::Reply(401, "text/html", "who?", c.challenge)
                                       : ScriptedServer::Reply(200, "text/plain", "data"));
        });
        Request request = To(server);
        request.serverAccount = Account{"user", "secret"};
        const Outcome outcome = Fetch(request);
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(outcome.body, "data");
        const auto heads = server.Requests();
        ASSERT_EQ(heads.size(), c.expectedScheme ? 2u : 1u);
        EXPECT_EQ(heads[0].find("Authorization"), std::string::npos) << "never before a challenge";
        if (c.expectedScheme) {
            EXPECT_NE(heads[1].find(c.expectedScheme), std::string::npos) << heads[1];
        }
    }
}

TEST_F(CurlHttpClientTest, AnswersAProxyChallengeWithTheProxyAccountOnly) {
    int served = 0;
    ScriptedServer proxy([&](ScriptedServer::Connection& connection) {
        connection.Write(
            served++ == 0
                ? ScriptedServer::Reply(407, "text/html", "", "Proxy-Authenticate: Basic realm=\"proxy\"\r\n")
                : ScriptedServer::Reply(200, "text/plain", "via proxy"));
    });
    Request request;
    request.server = "data.example";  // only the proxy is ever contacted
    request.port = 8417;
    request.config.accessType = kAccessProxy;
    request.config.proxyName = "127.0.0.1:" + std::to_string(proxy.Port());
    request.proxyAccount = Account{"pu", "pp"};
    request.serverAccount = Account{"su", "sp"};
    const Outcome outcome = Fetch(request);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, "via proxy");
    const auto heads = proxy.Requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].rfind("GET http://data.example:8417/data.txt HTTP/1.0\r\n", 0), 0u) << heads[0];
    EXPECT_EQ(heads[0].find("Authorization"), std::string::npos);
    EXPECT_NE(heads[1].find("Proxy-Authorization: Basic cHU6cHA="), std::string::npos) << heads[1];
    EXPECT_EQ(heads[1].find("\r\nAuthorization"), std::string::npos) << "the data server did not ask";
}

TEST_F(CurlHttpClientTest, AnAccountWithoutAUserNameSendsNoCredentials) {
    // A challenge that is never met: whatever answers it comes in a second request.
    const struct {
        const char* name;
        bool proxy;
        Account account;
    } cases[] = {
        {"server, password only", false, {"", "pw"}},
        {"server, nothing", false, {"", ""}},
        {"proxy, password only", true, {"", "pp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&](ScriptedServer::Connection& connection) {
            connection.Write(
                c.proxy
                    ? ScriptedServer::Reply(407, "text/html", "", "Proxy-Authenticate: Basic realm=\"p\"\r\n")
                    : ScriptedServer::Reply(401, "text/html", "", "WWW-Authenticate: Basic realm=\"p\"\r\n"));
        });
        Request request = To(server);
        if (c.proxy) {
            request.server = "data.example";
            request.port = 8417;
            request.config.accessType = kAccessProxy;
            request.config.proxyName = "127.0.0.1:" + std::to_string(server.Port());
            request.proxyAccount = c.account;
        } else {
            request.serverAccount = c.account;
        }
        const Outcome outcome = Fetch(request);
        EXPECT_EQ(outcome.status, c.proxy ? 407 : 401);
        const auto heads = server.Requests();
        ASSERT_EQ(heads.size(), 1u) << "the challenge was answered";
        EXPECT_EQ(heads[0].find("Authorization"), std::string::npos) << heads[0];
    }
}

TEST(HttpErrorNumbers, CurlResultsKeepTheOriginalNumbers) {
    const struct {
        CURLcode code;
        // Separates cases that share a curl code: CURLE_RECV_ERROR gives kConnectionReset with
        // ECONNRESET but kConnectionAborted with EPIPE. It is 0 in the rows without a system
        // error.
        long osErrno;
        int expected;
    } cases[] = {
        {CURLE_OK, 0, 0},
        {CURLE_OPERATION_TIMEDOUT, 0, http_error::kTimeout},
        {CURLE_COULDNT_RESOLVE_HOST, 0, http_error::kNameNotResolved},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, http_error::kNameNotResolved},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, http_error::kCannotConnect},
        {CURLE_RECV_ERROR, ECONNRESET, http_error::kConnectionReset},
        {CURLE_RECV_ERROR, EPIPE, http_error::kConnectionAborted},
        {CURLE_PARTIAL_FILE, 0, http_error::kConnectionAborted},
        {CURLE_GOT_NOTHING, 0, http_error::kInvalidServerResponse},
        {CURLE_WEIRD_SERVER_REPLY, 0, http_error::kInvalidServerResponse},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, http_error::kInvalidServerResponse},
        {CURLE_SSL_CONNECT_ERROR, 0, http_error::kSecurityChannelError},
        {CURLE_PEER_FAILED_VERIFICATION, 0, http_error::kInvalidCa},
        {CURLE_FILESIZE_EXCEEDED, 0, http_error::kNotEnoughMemory},
        {CURLE_ABORTED_BY_CALLBACK, 0, http_error::kOperationCancelled},
        {CURLE_TOO_MANY_REDIRECTS, 0, http_error::kInternalError},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpErrorFromCurlCode(c.code, c.osErrno), c.expected) << c.code;
}

TEST_F(CurlHttpClientTest, FailuresOfTheExchange) {
    const std::string body(10000, 'b');
    const struct {
        const char* name;
        ScriptedServer::Handler handler;
        int sendError;
        int status;
        size_t bytesBeforeError;
        int readError;
    } cases[] = {
        {"nothing comes back", [](ScriptedServer::Connection&) {}, http_error::kInvalidServerResponse, 0, 0,
         0},
        {"no HTTP comes back", [](ScriptedServer::Connection& c) { c.Write("SSH-2.0-OpenSSH_9.2\r\n\r\n"); },
         http_error::kInvalidServerResponse, 0, 0, 0},
        {"reset in the middle of the body",
         [&](ScriptedServer::Connection& c) {
             const std::string reply = ScriptedServer::Reply(200, "text/plain", body);
             c.Write(std::string_view(reply).substr(0, reply.size() - 4000));
             c.Sleep(std::chrono::milliseconds(50));
             c.Reset();
         },
         0, 200, 6000, http_error::kConnectionReset},
        {"closed before the announced length",
         [&](ScriptedServer::Connection& c) {
             const std::string reply = ScriptedServer::Reply(200, "text/plain", body);
             c.Write(std::string_view(reply).substr(0, reply.size() - 10));
         },
         0, 200, 9990, http_error::kConnectionAborted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.handler);
        const Outcome outcome = Fetch(To(server));
        EXPECT_EQ(outcome.sendError, c.sendError);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.body.size(), c.bytesBeforeError);
        EXPECT_EQ(outcome.readError, c.readError);
    }
}

TEST_F(CurlHttpClientTest, RefusedConnectsAreRetriedAfterTheBackoff) {
    uint16_t closedPort;
    {
        // The socket obtains a free port and gives it up at the end of the block, which leaves a
        // number on which connects are refused.
        plimbo_test::ListeningSocket gone;
        closedPort = gone.Port();
    }
    Request request;
    request.port = closedPort;
    request.options = {{HttpOption::kConnectRetries, 2}, {HttpOption::kConnectBackoff, 5}};
    const Outcome outcome = Fetch(request);
    EXPECT_EQ(outcome.sendError, http_error::kCannotConnect);
    EXPECT_EQ(outcome.Count(http_status::kConnectingToServer), 3) << "one attempt and two retries";
}

TEST_F(CurlHttpClientTest, InjectedFaultsActOutWhatLoopbackCannot) {
    client_.InjectFault("weather.example", HttpFault::kNameNotResolved);
    client_.InjectFault("slow.example", HttpFault::kConnectTimeout);
    {
        Request request;
        request.server = "weather.example";
        request.port = 80;
        const Outcome outcome = Fetch(request);
        EXPECT_EQ(outcome.sendError, http_error::kNameNotResolved);
        ASSERT_FALSE(outcome.progress.empty());
        EXPECT_EQ(outcome.Count(http_status::kResolvingName), 1)
            << "a name that does not resolve is not retried";
    }
    {
        Request request;
        request.server = "slow.example";
        request.port = 80;
        request.options = {{HttpOption::kConnectTimeout, 20},
                           {HttpOption::kConnectRetries, 1},
                           {HttpOption::kConnectBackoff, 5}};
        const Outcome outcome = Fetch(request);
        EXPECT_EQ(outcome.sendError, http_error::kTimeout);
        EXPECT_EQ(outcome.Count(http_status::kConnectingToServer), 2);
    }
    {
        // Through a named proxy the proxy's host is the one that is looked up.
        Request request;
        request.server = "127.0.0.1";
        request.port = 80;
        request.config.accessType = kAccessProxy;
        request.config.proxyName = "weather.example:3128";
        EXPECT_EQ(Fetch(request).sendError, http_error::kNameNotResolved);
    }
}

TEST_F(CurlHttpClientTest, LimitsOfTheReply) {
    const struct {
        const char* name;
        ScriptedServer::Handler handler;
        std::vector<std::pair<HttpOption, uint32_t>> options;
        int sendError;
        int readError;
    } cases[] = {
        {"accepts and never answers",
         [](ScriptedServer::Connection& c) { c.WaitForPeerClose(); },
         {{HttpOption::kStallTimeout, 100}},
         http_error::kTimeout,
         0},
        {"a trickle under the stall rate after the head",
         [](ScriptedServer::Connection& c) {
             c.Write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nab");
             c.WaitForPeerClose();
         },
         {{HttpOption::kStallTimeout, 100}},
         0,
         http_error::kTimeout},
        {"a steady trickle past the request limit",
         [](ScriptedServer::Connection& c) {
             c.Write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n");
             while (c.Write("x") && c.Sleep(std::chrono::milliseconds(20))) {
             }
         },
         {{HttpOption::kStallTimeout, 1000}, {HttpOption::kRequestTimeout, 400}},
         0,
         http_error::kTimeout},
        {"a body over the limit, length announced",
         ScriptedServer::Answer(ScriptedServer::Reply(200, "text/plain", std::string(5000, 'x'))),
         {{HttpOption::kMaxBodySize, 4096}},
         http_error::kNotEnoughMemory,
         0},
        {"a body over the limit, length unknown",
         [](ScriptedServer::Connection& c) {
             c.Write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + std::string(5000, 'x'));
         },
         {{HttpOption::kMaxBodySize, 4096}},
         0,
         http_error::kNotEnoughMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.handler);
        Request request = To(server);
        request.options = c.options;
        const Outcome outcome = Fetch(request);
        EXPECT_EQ(outcome.sendError, c.sendError);
        EXPECT_EQ(outcome.readError, c.readError);
    }
}

TEST_F(CurlHttpClientTest, AbortFromAnotherThreadEndsABlockedRequest) {
    const struct {
        const char* name;
        ScriptedServer::Handler handler;
        const char* faultHost;
    } cases[] = {
        {"waiting for the reply", [](ScriptedServer::Connection& c) { c.WaitForPeerClose(); }, nullptr},
        {"in a connect that times out", {}, "slow.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.handler);
        Request request = To(server);
        if (c.faultHost) {
            client_.InjectFault(c.faultHost, HttpFault::kConnectTimeout);
            request.server = c.faultHost;
        }
        request.config.abort = std::make_shared<HttpAbortSignal>();
        // Only the abort can end these: every limit is far away.
        request.options = {{HttpOption::kStallTimeout, 600000},
                           {HttpOption::kConnectTimeout, 600000},
                           {HttpOption::kRequestTimeout, 600000}};
        std::thread aborter([&, signal = request.config.abort] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            signal->Abort();
        });
        const Outcome outcome = Fetch(request);
        aborter.join();
        EXPECT_EQ(outcome.sendError, http_error::kOperationCancelled);
    }
}

TEST_F(CurlHttpClientTest, AnAbortedSignalStopsTheNextRequestBeforeItConnects) {
    ScriptedServer server(ScriptedServer::Answer(ScriptedServer::Reply(200, "text/plain", "x")));
    Request request = To(server);
    request.config.abort = std::make_shared<HttpAbortSignal>();
    request.config.abort->Abort();
    EXPECT_EQ(Fetch(request).sendError, http_error::kOperationCancelled);
    // The error alone would not show when the request was stopped; the server must not have seen
    // it at all.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CurlHttpClientTest, TheSystemsProxySettingsComeFromTheEnvironment) {
    if (!plimbo_test::ProgramExists("tinyproxy")) GTEST_SKIP() << "tinyproxy is not installed";
    plimbo_test::TinyproxyServer proxy;
    std::string error;
    ASSERT_TRUE(proxy.Start(error)) << error;
    ScriptedServer server(ScriptedServer::Answer(ScriptedServer::Reply(200, "text/plain", "proxied")));
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    ::setenv("http_proxy", proxyUrl.c_str(), 1);
    // Both fetches use the same client with the environment changed in between, so the proxy
    // variables must not be read just once when the client is made.
    Outcome viaProxy = Fetch(To(server, "/env.txt"));
    ::setenv("no_proxy", "127.0.0.1", 1);
    // http_proxy is still set here, so only no_proxy can keep this request away from the proxy.
    Outcome bypassed = Fetch(To(server, "/bypassed.txt"));
    ::unsetenv("no_proxy");
    ::unsetenv("http_proxy");

    // The environment belongs to the whole process, so both variables are removed before the
    // checks and later tests run without a proxy.
    EXPECT_EQ(viaProxy.body, "proxied");
    EXPECT_EQ(bypassed.body, "proxied");
    // Both bodies are the same, so only the proxy's log shows which way each request went.
    const std::string log = proxy.Log();
    EXPECT_NE(log.find("/env.txt"), std::string::npos) << log;
    EXPECT_EQ(log.find("/bypassed.txt"), std::string::npos) << log;
}

TEST_F(CurlHttpClientTest, OneRequestAtATimeOnAConnection) {
    HttpOpened<HttpSession> session = client_.OpenSession({});
    ASSERT_TRUE(session.handle);
    HttpOpened<HttpConnection> connection = session.handle->GetHttpConnection("127.0.0.1", 80, false);
    ASSERT_TRUE(connection.handle);
    HttpOpened<HttpRequest> first = connection.handle->OpenRequest("/a.txt");
    ASSERT_TRUE(first.handle);
    EXPECT_EQ(connection.handle->OpenRequest("/b.txt").error, http_error::kIncorrectHandleState);
    size_t count = 1;
    char byte;
    EXPECT_EQ(first.handle->Read(&byte, 1, count), http_error::kIncorrectHandleState)
        << "nothing was sent yet";
    EXPECT_EQ(count, 0u);
    first.handle.reset();
    EXPECT_TRUE(connection.handle->OpenRequest("/b.txt").handle);
    EXPECT_EQ(session.handle->GetHttpConnection("host/with/path", 80, false).error, http_error::kInvalidUrl);
    EXPECT_EQ(session.handle->GetHttpConnection("user@host", 80, false).error, http_error::kInvalidUrl);
}

}  // namespace
