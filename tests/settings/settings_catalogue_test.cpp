#include "settings/settings_catalogue.h"

#include <gtest/gtest.h>

#include <QFile>
#include <set>
#include <string>

#include "platform/data_protection.h"
#include "platform/settings_store.h"
#include "tests/support/xdg_sandbox.h"

namespace {

TEST(SettingsCatalogue, EmptyStoreGivesTheDocumentedDefaults) {
    using namespace settings;
    EXPECT_TRUE(ReadFlag(kTopMost));
    EXPECT_TRUE(ReadFlag(kCelsius));
    EXPECT_EQ(ReadInt(kDefaultCity), 182);
    EXPECT_FALSE(ReadFlag(kShowPopup));        // the popup is shown
    EXPECT_FALSE(ReadFlag(kDontConnect2Net));  // automatic update on
    EXPECT_FALSE(ReadFlag(kUseProxy));
    EXPECT_EQ(ReadInt(kProxyPort), 80);
    EXPECT_FALSE(ReadFlag(kProxyNeedsPassword));
    EXPECT_FALSE(ReadFlag(kRunOnStartup));
    EXPECT_EQ(ReadInt(kProgressX), -1);
    EXPECT_EQ(ReadInt(kProgressY), -1);
    EXPECT_EQ(ReadText(kProxyServer), "");
    EXPECT_EQ(ReadText(kServerPassword), "");
    EXPECT_EQ(ReadInt(kWndX, 419), 419);
}

TEST(SettingsCatalogue, KeysAreSpeltAsTheProgramHasAlwaysWrittenThem) {
    std::set<std::string> keys;
    for (const auto& entry : settings::Catalogue()) keys.insert(std::string(entry.section) + "/" + entry.key);
    const std::set<std::string> expected = {"CQuendrikDlg/TopMost",
                                            "CQuendrikDlg/WndX",
                                            "CQuendrikDlg/WndY",
                                            "CQuendrikDlg/bCelsius",
                                            "CTranslator/Language",
                                            "CStaedteWetterDlg/DefaultCity",
                                            "CDiveresesPropPage/m_bShowPopup",
                                            "CDiveresesPropPage/m_bDontConnect2Net",
                                            "CInternetPorxyPropPage/bPorxy",
                                            "CInternetPorxyPropPage/PorxyServer",
                                            "CInternetPorxyPropPage/PorxyProt",
                                            "CInternetPorxyPropPage/bPorxyPasswd",
                                            "CInternetPorxyPropPage/ProxyUserName",
                                            "CInternetPorxyPropPage/ProxyPasswd",
                                            "Config/RunOnStartup",
                                            "Settings/X",
                                            "Settings/Y",
                                            "DataServer/UserName",
                                            "DataServer/Password",
                                            "DataServer/BaseURL"};
    EXPECT_EQ(keys, expected);
}

TEST(SettingsCatalogue, FlagsAreOnWhenNonZero) {
    for (int stored : {1, 2, -1, 255}) {
        settings::WriteInt(settings::kShowPopup, stored);
        EXPECT_TRUE(settings::ReadFlag(settings::kShowPopup)) << stored;
    }
    settings::WriteInt(settings::kShowPopup, 0);
    EXPECT_FALSE(settings::ReadFlag(settings::kShowPopup));
}

TEST(SettingsCatalogue, PasswordsAreStoredProtectedAndReadBack) {
    ASSERT_TRUE(settings::WriteText(settings::kProxyPassword, "s3cret"));
    const std::string stored =
        platform::Settings().GetProfileString(settings::kProxyPassword.section, settings::kProxyPassword.key);
    EXPECT_TRUE(platform::IsProtected(stored));
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    QFile ini(plimbo_test::CurrentSandbox().SettingsFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("s3cret"));
    EXPECT_EQ(settings::ReadText(settings::kProxyPassword), "s3cret");
}

TEST(SettingsCatalogue, PlainPasswordIsReadAsItIsAndABrokenOneAsEmpty) {
    platform::Settings().WriteProfileString("DataServer", "Password", "plain-from-installation");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "plain-from-installation");
    platform::Settings().WriteProfileString("DataServer", "Password",
                                            std::string(platform::kProtectedPrefix) + "xyz");
    EXPECT_EQ(settings::ReadText(settings::kServerPassword), "");
}

}  // namespace
