#include "transfer/transfer_settings.h"

#include <gtest/gtest.h>

#include "settings/settings_catalogue.h"

namespace {

void Store(int useProxy, int proxyNeedsAccount) {
    settings::WriteInt(settings::kUseProxy, useProxy);
    settings::WriteText(settings::kProxyServer, "proxy.example");
    settings::WriteInt(settings::kProxyPort, 3128);
    settings::WriteInt(settings::kProxyNeedsPassword, proxyNeedsAccount);
    settings::WriteText(settings::kProxyUserName, "pu");
    settings::WriteText(settings::kProxyPassword, "pp");
    settings::WriteText(settings::kServerUserName, "su");
    settings::WriteText(settings::kServerPassword, "sp");
}

TEST(TransferSettings, ReadsTheProxyOnlyWhenItIsOnAndItsAccountOnlyWhenThatIsOnToo) {
    const struct {
        int useProxy, proxyNeedsAccount;
        const char* host;
        int port;
        bool account;
    } cases[] = {
        {0, 1, "", 80, false},
        {1, 0, "proxy.example", 3128, false},
        {1, 1, "proxy.example", 3128, true},
        {7, 1, "proxy.example", 3128, true},  // any value but 0 is on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useProxy << "/" << c.proxyNeedsAccount);
        Store(c.useProxy, c.proxyNeedsAccount);
        const CTransferSettings s = ReadTransferSettings();
        EXPECT_EQ(s.m_bUseProxy, c.useProxy != 0);
        EXPECT_EQ(s.m_strProxyHost, c.host);
        EXPECT_EQ(s.m_nProxyPort, c.port);
        EXPECT_EQ(s.m_bProxyNeedsAccount, c.useProxy != 0 && c.proxyNeedsAccount != 0);
        EXPECT_EQ(s.m_strProxyUserName, c.account ? "pu" : "");
        EXPECT_EQ(s.m_strProxyPassword, c.account ? "pp" : "");
        EXPECT_TRUE(s.m_bServerNeedsAccount) << "always on";
        EXPECT_EQ(s.m_strServerUserName, "su");
        EXPECT_EQ(s.m_strServerPassword, "sp");
    }
}

TEST(TransferSettings, DefaultsWithNothingStored) {
    const CTransferSettings s = ReadTransferSettings();
    EXPECT_FALSE(s.m_bUseProxy);
    EXPECT_EQ(s.m_nProxyPort, 80);
    EXPECT_TRUE(s.m_bServerNeedsAccount);
    EXPECT_EQ(s.m_strServerUserName, "");
    EXPECT_EQ(s.m_strServerPassword, "");
}

}  // namespace
