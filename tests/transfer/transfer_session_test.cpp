#include "transfer/transfer_session.h"

#include <gtest/gtest.h>

#include "tests/transfer/support/fake_http_client.h"
#include "tests/transfer/support/test_servers.h"

namespace {

TEST(TransferSession, StatusTexts) {
    const struct {
        int status;
        const char* info;
        const char* text;
    } cases[] = {
        {10, "weather.example", "resolving name for weather.example"},
        {11, "127.0.0.1", "resolved name for 127.0.0.1!"},
        {20, "", "Connecting to server..."},
        {21, "", "Connected to server!"},
        {30, "", "Sending request..."},
        {31, "", "Request sent"},
        {40, "", "Receiving response..."},
        {41, "", "Response received!"},
        {50, "", "Closing connection..."},
        {51, "", "Connection close!"},
        {60, "", "Connection created!"},
        {70, "", "Closing Connection..."},  // differs from 50 in one letter's case
        {100, "", "request complete"},
        {110, "", "Redirected to URL"},
        {200, "", "Busy"},
        {43, "", "Unknown status: 43"},
        {-1, "", "Unknown status: -1"},
        {10, "%s and %d", "resolving name for %s and %d"},  // information is not a format
    };
    for (const auto& c : cases) EXPECT_EQ(CTransferSession::StatusText(c.status, c.info), c.text) << c.status;
}

TEST(TransferSession, ReportsStatusThenAddressOnlyWithANotifyWindow) {
    std::vector<std::pair<unsigned, std::string>> received;
    CTransferNotifyWindow window([&](const CTransferMessage& m) -> intptr_t {
        received.emplace_back(m.message, m.text);
        return 0;
    });
    plimbo_test::FakeHttpClient client;
    auto session = CTransferSession::Open(client, {}).handle;
    ASSERT_TRUE(session);
    session->m_strAddress = "127.0.0.1/plimbo/plimbo_deu.txt";
    session->OnStatusCallback(0, 20, "");
    EXPECT_TRUE(received.empty()) << "no notify window yet";
    session->m_NotifyWnd = window.Target();
    session->OnStatusCallback(0, 20, "");  // sent from the window's own thread: handled at once
    EXPECT_EQ(received, (std::vector<std::pair<unsigned, std::string>>{
                            {UM_TRANSFERSTATUS, "Connecting to server..."},
                            {UM_TRANSFERADDRESS, "127.0.0.1/plimbo/plimbo_deu.txt"}}));
    window.Close();
    session->OnStatusCallback(0, 21, "");
    EXPECT_EQ(received.size(), 2u) << "a closed window receives nothing";
}

TEST(TransferSession, OpenFailsWhenTheClientRefuses) {
    plimbo_test::FakeHttpClient client;
    client.RefuseSessions(platform::http_error::kInternalError);
    const auto opened = CTransferSession::Open(client, {});
    EXPECT_FALSE(opened.handle);
    EXPECT_EQ(opened.error, platform::http_error::kInternalError);
}

}  // namespace
