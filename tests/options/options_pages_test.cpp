// The three pages: what they show from the settings, what the user's clicks and keys change, what Apply
// writes, the port validation and the proxy page's stored fields that are never lost.
#include "tests/options/options_test_support.h"

#include <QFile>
#include <QFileInfo>

#include "i18n/translator.h"
#include "platform/autostart_entry.h"
#include "platform/data_protection.h"
#include "platform/link_opener.h"
#include "platform/settings_store.h"

namespace {

using plimbo_test::OptionsSheet;

// ---- language page -------------------------------------------------------------------------------------

TEST_F(OptionsSheet, LanguageButtonsStandInTheirOrderAndEachStoresItsId) {
    const std::vector<std::pair<int, int>> expected{{1017, 2}, {1016, 1}, {1022, 6}, {1018, 3},  {1019, 4},
                                                    {1021, 8}, {1020, 5}, {1023, 9}, {1024, 10}, {1025, 11}};
    Open();
    int previousY = -1;
    for (const auto& [controlId, languageId] : expected) {
        QRadioButton* button = Language().Button(controlId);
        ASSERT_NE(button, nullptr) << controlId;
        const int y = button->mapTo(&Language(), QPoint(0, 0)).y();
        EXPECT_GT(y, previousY) << controlId << " stands below the one before";
        previousY = y;
    }
    for (const auto& [controlId, languageId] : expected) {
        Click(Language().Button(controlId));
        EXPECT_TRUE(Language().Button(controlId)->isChecked());
        ClickApply();
        EXPECT_EQ(settings::ReadInt(settings::kLanguage), languageId) << controlId;
    }
}

// The setting is written before Open because the page takes its state from the settings when it is
// opened.
TEST_F(OptionsSheet, TheStoredLanguageIsChecked) {
    settings::WriteInt(settings::kLanguage, kHungarian);
    Open();
    EXPECT_TRUE(Language().Button(1023)->isChecked());
    EXPECT_TRUE(Language().Button(1026)->isChecked()) << "Celsius by default";
}

TEST_F(OptionsSheet, ALanguageWithoutAButtonShowsEnglishAndIsKeptUnlessChanged) {
    settings::WriteInt(settings::kLanguage, kPortuguese);
    Open();
    EXPECT_TRUE(Language().Button(1017)->isChecked());
    EXPECT_EQ(Language().m_nLanguage, kPortuguese);
    ClickApply();
    EXPECT_EQ(settings::ReadInt(settings::kLanguage), kPortuguese);
    Click(Language().Button(1017));
    ClickOk();
    EXPECT_EQ(settings::ReadInt(settings::kLanguage), kEnglish);
}

// Down moves from 1017 to 1016, the next button in the order. The keyboard must mark the page as
// modified just as a click does, or Apply would stay grey.
TEST_F(OptionsSheet, ArrowKeysMoveTheLanguageChoice) {
    settings::WriteInt(settings::kLanguage, kEnglish);
    Open();
    Language().Button(1017)->setFocus();
    QTest::keyClick(Language().Button(1017), Qt::Key_Down);
    EXPECT_TRUE(Language().Button(1016)->isChecked());
    EXPECT_TRUE(sheet_->ApplyButton()->isEnabled());
    ClickOk();
    EXPECT_EQ(settings::ReadInt(settings::kLanguage), kGerman);
}

// One flag backs two buttons: 1026 stores 1 for Celsius and 1027 stores 0. Both directions are
// tried, one through Apply and one through OK.
TEST_F(OptionsSheet, TheTemperatureUnitIsShownAndStored) {
    settings::WriteFlag(settings::kCelsius, false);
    Open();
    EXPECT_TRUE(Language().Button(1027)->isChecked());
    Click(Language().Button(1026));
    ClickApply();
    EXPECT_EQ(settings::ReadInt(settings::kCelsius), 1);
    Click(Language().Button(1027));
    ClickOk();
    EXPECT_EQ(settings::ReadInt(settings::kCelsius), 0);
}

// ---- proxy page ----------------------------------------------------------------------------------------

class ProxyPage : public OptionsSheet {
protected:
    // Writes all six values even when the proxy or the account is off, so that tests can tell a
    // field that is stored from one that is shown.
    static void StoreProxy(bool on, bool account) {
        settings::WriteFlag(settings::kUseProxy, on);
        settings::WriteText(settings::kProxyServer, "proxy.example.invalid");
        settings::WriteInt(settings::kProxyPort, 3128);
        settings::WriteFlag(settings::kProxyNeedsPassword, account);
        settings::WriteText(settings::kProxyUserName, "frog");
        settings::WriteText(settings::kProxyPassword, "s3cret");
    }
    void OpenProxyPage() {
        Open();
        SelectTab(1);
    }
};

// The stored server, port 3128 and user exist but are not loaded while the proxy is off. The port
// field shows the default 80 instead.
TEST_F(ProxyPage, WithTheProxyOffTheFieldsAreEmptyAndDisabled) {
    StoreProxy(false, false);
    OpenProxyPage();
    EXPECT_FALSE(Proxy().ProxyCheck()->isChecked());
    EXPECT_FALSE(Proxy().ServerEdit()->isEnabled());
    EXPECT_FALSE(Proxy().PortEdit()->isEnabled());
    EXPECT_FALSE(Proxy().PasswordCheck()->isEnabled());
    EXPECT_FALSE(Proxy().UserEdit()->isEnabled());
    EXPECT_FALSE(Proxy().PasswordEdit()->isEnabled());
    EXPECT_EQ(Proxy().ServerEdit()->text(), "");
    EXPECT_EQ(Proxy().PortEdit()->text(), "80");
    EXPECT_EQ(Proxy().PasswordEdit()->echoMode(), QLineEdit::Password);
}

// The fields on screen are empty or at their defaults here, so writing them out on OK would wipe
// the stored values. Each of the six must come back unchanged.
TEST_F(ProxyPage, OkKeepsTheStoredFieldsThatWereNeverLoaded) {
    StoreProxy(false, false);
    const QString storedPassword = StoredRaw("CInternetPorxyPropPage", "ProxyPasswd");
    OpenProxyPage();
    ClickOk();
    EXPECT_EQ(settings::ReadInt(settings::kUseProxy), 0);
    EXPECT_EQ(ReadQText(settings::kProxyServer), "proxy.example.invalid");
    EXPECT_EQ(settings::ReadInt(settings::kProxyPort), 3128);
    EXPECT_EQ(settings::ReadInt(settings::kProxyNeedsPassword), 0);
    EXPECT_EQ(ReadQText(settings::kProxyUserName), "frog");
    EXPECT_EQ(ReadQText(settings::kProxyPassword), "s3cret");
    // ReadText gives the password in the clear, so the raw entry is read as well to show that it
    // is stored in another form.
    EXPECT_NE(StoredRaw("CInternetPorxyPropPage", "ProxyPasswd"), "s3cret") << "still protected";
    EXPECT_FALSE(storedPassword.isEmpty());
}

TEST_F(ProxyPage, AStoredPasswordThatCannotBeUnprotectedIsKeptAsItIs) {
    StoreProxy(true, false);
    // Protected with a key this user no longer has.
    const std::string foreign =
        std::string(platform::kProtectedPrefix) + QByteArray(60, 'k').toBase64().toStdString();
    platform::Settings().WriteProfileString("CInternetPorxyPropPage", "ProxyPasswd", foreign);
    ASSERT_EQ(settings::ReadText(settings::kProxyPassword), "");
    const QString stored = StoredRaw("CInternetPorxyPropPage", "ProxyPasswd");
    OpenProxyPage();
    ClickOk();
    EXPECT_EQ(StoredRaw("CInternetPorxyPropPage", "ProxyPasswd"), stored);
}

// With an empty store, OK writes the two flags as 0 and the port as 80. StoredRaw alone does not
// show whether an empty value was written, so the list of keys is checked too.
TEST_F(ProxyPage, WithNothingStoredOkStoresTheDefaults) {
    OpenProxyPage();
    ClickOk();
    EXPECT_EQ(StoredRaw("CInternetPorxyPropPage", "bPorxy"), "0");
    EXPECT_EQ(StoredRaw("CInternetPorxyPropPage", "PorxyServer"), "");
    EXPECT_EQ(StoredRaw("CInternetPorxyPropPage", "PorxyProt"), "80");
    EXPECT_EQ(StoredRaw("CInternetPorxyPropPage", "bPorxyPasswd"), "0");
    const QStringList keys = StoredKeys();
    for (const char* key : {"PorxyServer", "ProxyUserName", "ProxyPasswd"}) {
        EXPECT_TRUE(keys.contains(QStringLiteral("CInternetPorxyPropPage/") + key)) << key << " is written";
    }
}

// Starts from nothing and goes through the whole path: boxes, typing, OK, then each value read
// back from the settings.
TEST_F(ProxyPage, AllSixValuesAreWrittenAndThePasswordIsProtected) {
    OpenProxyPage();
    Click(Proxy().ProxyCheck());
    Click(Proxy().PasswordCheck());  // reloads server and port from the settings too: check the boxes first
    Type(Proxy().ServerEdit(), "cache.example.invalid");
    Type(Proxy().PortEdit(), "8080");
    Type(Proxy().UserEdit(), "toad");
    Type(Proxy().PasswordEdit(), "gr33n pass");
    ClickOk();
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_EQ(settings::ReadInt(settings::kUseProxy), 1);
    EXPECT_EQ(ReadQText(settings::kProxyServer), "cache.example.invalid");
    EXPECT_EQ(settings::ReadInt(settings::kProxyPort), 8080);
    EXPECT_EQ(settings::ReadInt(settings::kProxyNeedsPassword), 1);
    EXPECT_EQ(ReadQText(settings::kProxyUserName), "toad");
    EXPECT_EQ(ReadQText(settings::kProxyPassword), "gr33n pass");
    // The password is looked for in two places, its own entry and the complete settings file, so a
    // clear copy under some other key would be noticed as well.
    const QString raw = StoredRaw("CInternetPorxyPropPage", "ProxyPasswd");
    EXPECT_FALSE(raw.contains("gr33n")) << "the password is never stored in the clear";
    QFile file(plimbo_test::CurrentSandbox().SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("gr33n"));
}

// Switching off and switching on treat typed text differently: off leaves it in the disabled
// field, on replaces it with the stored values.
TEST_F(ProxyPage, CheckingTheProxyReloadsServerAndPortDiscardingTyping) {
    StoreProxy(true, true);
    OpenProxyPage();
    EXPECT_EQ(Proxy().ServerEdit()->text(), "proxy.example.invalid");
    EXPECT_EQ(Proxy().PortEdit()->text(), "3128");
    EXPECT_EQ(Proxy().UserEdit()->text(), "frog");
    EXPECT_EQ(Proxy().PasswordEdit()->text(), "s3cret");
    // Typed but not applied, so the settings still hold proxy.example.invalid and 3128, which is
    // what the second click below brings back.
    Type(Proxy().ServerEdit(), "typed.example.invalid");
    Type(Proxy().PortEdit(), "9999");

    Click(Proxy().ProxyCheck());  // off
    EXPECT_FALSE(Proxy().ServerEdit()->isEnabled());
    // Switching the proxy off also clears the account box, which in turn disables the user and
    // password fields.
    EXPECT_FALSE(Proxy().PasswordCheck()->isChecked()) << "no proxy, no proxy account";
    EXPECT_FALSE(Proxy().PasswordCheck()->isEnabled());
    EXPECT_FALSE(Proxy().UserEdit()->isEnabled());
    EXPECT_FALSE(Proxy().PasswordEdit()->isEnabled());
    EXPECT_EQ(Proxy().ServerEdit()->text(), "typed.example.invalid") << "kept while off";

    Click(Proxy().ProxyCheck());  // on again
    EXPECT_TRUE(Proxy().ServerEdit()->isEnabled());
    EXPECT_TRUE(Proxy().PasswordCheck()->isEnabled());
    EXPECT_EQ(Proxy().ServerEdit()->text(), "proxy.example.invalid");
    EXPECT_EQ(Proxy().PortEdit()->text(), "3128");
    EXPECT_TRUE(boxes_.Shown().empty());
}

// The account is off but its user and password are stored. The fields stay empty until the box is
// checked, and that click loads both from the settings.
TEST_F(ProxyPage, ThePasswordBoxGovernsTheAccountFields) {
    StoreProxy(true, false);
    OpenProxyPage();
    EXPECT_TRUE(Proxy().PasswordCheck()->isEnabled());
    EXPECT_FALSE(Proxy().UserEdit()->isEnabled());
    EXPECT_EQ(Proxy().UserEdit()->text(), "");
    Click(Proxy().PasswordCheck());
    EXPECT_TRUE(Proxy().UserEdit()->isEnabled());
    EXPECT_TRUE(Proxy().PasswordEdit()->isEnabled());
    EXPECT_EQ(Proxy().UserEdit()->text(), "frog");
    EXPECT_EQ(Proxy().PasswordEdit()->text(), "s3cret");
}

// Unlike the port, the server is not validated, even with the proxy switched on: OK closes the
// sheet and the empty text replaces the stored one.
TEST_F(ProxyPage, TheServerMayBeEmpty) {
    StoreProxy(true, false);
    OpenProxyPage();
    Type(Proxy().ServerEdit(), "");
    ClickOk();
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(ReadQText(settings::kProxyServer), "");
}

TEST_F(ProxyPage, TheEditsMarkThePageModified) {
    StoreProxy(true, true);
    OpenProxyPage();
    ClickApply();
    EXPECT_FALSE(sheet_->ApplyButton()->isEnabled());
    for (QLineEdit* edit :
         {Proxy().ServerEdit(), Proxy().PortEdit(), Proxy().UserEdit(), Proxy().PasswordEdit()}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_TRUE(sheet_->ApplyButton()->isEnabled()) << edit->objectName().toStdString();
        ClickApply();
    }
}

TEST(ProxyPort, AcceptsIntegersFromZeroTo65000) {
    struct Case {
        const char* text;
        int port;  // -1: refused
        const char* message;
    };
    const char* integer = "Please enter an integer.";
    const char* range = "Please enter an integer between 0 and 65000.";
    const Case cases[] = {
        {"0", 0, ""},           {"80", 80, ""},
        {"65000", 65000, ""},   {" 8080 ", 8080, ""},
        {"+21", 21, ""},        {"65001", -1, range},
        {"-1", -1, range},      {"99999999999999999999", -1, range},
        {"", -1, integer},      {"abc", -1, integer},
        {"12a", -1, integer},   {"1e3", -1, integer},
        {"8 080", -1, integer}, {"-", -1, integer},
        {"0x50", -1, integer},
    };
    for (const Case& c : cases) {
        QString message;
        const std::optional<int> port = CInternetPorxyPropPage::ParsePort(c.text, &message);
        if (c.port < 0) {
            EXPECT_FALSE(port.has_value()) << c.text;
            EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.text;
        } else {
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

// A refused port keeps the sheet open and stores nothing, so the old 3128 remains. The same sheet
// then accepts 65000, the upper limit, which shows that a refusal does not block a later OK.
TEST_F(ProxyPage, ARefusedPortShowsTheRangeAndReturnsTheFocus) {
    StoreProxy(true, false);
    OpenProxyPage();
    Type(Proxy().PortEdit(), "65001");
    ClickOk();
    EXPECT_TRUE(sheet_->isVisible());
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Please enter an integer between 0 and 65000."});
    // The focus goes back to the field at fault, so the user can correct it at once.
    EXPECT_EQ(QApplication::focusWidget(), Proxy().PortEdit());
    EXPECT_EQ(settings::ReadInt(settings::kProxyPort), 3128) << "nothing written";
    Type(Proxy().PortEdit(), "65000");
    ClickOk();
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_EQ(settings::ReadInt(settings::kProxyPort), 65000);
}

// ---- misc page -----------------------------------------------------------------------------------------

TEST_F(OptionsSheet, MiscPageShowsTheFlagsAndTheirOrder) {
    ASSERT_TRUE(platform::WriteAutostartEntry("plimbo", "/usr/bin/plimbo"));
    settings::WriteFlag(settings::kShowPopup, true);
    Open();
    SelectTab(2);
    EXPECT_TRUE(Misc().AutoStartCheck()->isChecked());
    EXPECT_TRUE(Misc().NoPopupCheck()->isChecked());
    EXPECT_FALSE(Misc().NoUpdateCheck()->isChecked());
    EXPECT_EQ(Misc().AutoStartCheck()->objectName(), "1013");
    EXPECT_EQ(Misc().NoUpdateCheck()->objectName(), "1015");
    EXPECT_EQ(Misc().NoPopupCheck()->objectName(), "1014");
    EXPECT_LT(Misc().AutoStartCheck()->y(), Misc().NoUpdateCheck()->y());
    EXPECT_LT(Misc().NoUpdateCheck()->y(), Misc().NoPopupCheck()->y());
}

// The popup flag is switched on and off again while the update flag is set once, so the second
// save must change one value and leave the other at 1.
TEST_F(OptionsSheet, MiscPageStoresItsFlags) {
    Open();
    SelectTab(2);
    Click(Misc().NoPopupCheck());
    Click(Misc().NoUpdateCheck());
    ClickApply();
    EXPECT_EQ(settings::ReadInt(settings::kShowPopup), 1) << "1 means: no popup";
    EXPECT_EQ(settings::ReadInt(settings::kDontConnect2Net), 1);
    Click(Misc().NoPopupCheck());
    ClickOk();
    EXPECT_EQ(settings::ReadInt(settings::kShowPopup), 0);
    EXPECT_EQ(settings::ReadInt(settings::kDontConnect2Net), 1);
}

// The flag in memory and the entry on disk have to change together, in both directions: Apply
// creates the entry, and OK with the box cleared removes it.
TEST_F(OptionsSheet, MiscPageSwitchesTheAutostartEntryAndTheFlag) {
    const QString entry = platform::AutostartEntryPath("plimbo");
    Open();
    SelectTab(2);
    Click(Misc().AutoStartCheck());
    ClickApply();
    EXPECT_TRUE(autoStart_.m_bRunOnStartup);
    // Asserted because the entry is read next, and its content is then used without a further
    // check of the file.
    ASSERT_TRUE(QFileInfo::exists(entry));
    const auto exec = platform::ReadDesktopEntryExec(entry);
    ASSERT_TRUE(exec.has_value());
    // The entry must name the program that is running, which here is the test program and not the
    // application.
    EXPECT_TRUE(exec->exec.contains("options_tests")) << "the running program";

    Click(Misc().AutoStartCheck());
    ClickOk();
    EXPECT_FALSE(autoStart_.m_bRunOnStartup);
    EXPECT_FALSE(QFileInfo::exists(entry));
}

// After an unclean end the flag may disagree with the entry: the box shows the entry, and OK neither
// removes an entry the user did not untick nor makes one the user did not tick.
TEST_F(OptionsSheet, TheAutostartBoxShowsTheEntryAndOkKeepsWhatTheUserLeftAlone) {
    const QString entry = platform::AutostartEntryPath("plimbo");
    struct Case {
        bool flag, entryPresent;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.entryPresent ? "entry, flag off" : "no entry, flag on");
        QFile::remove(entry);
        if (c.entryPresent) {
            ASSERT_TRUE(platform::WriteAutostartEntry("plimbo", "/old/place/plimbo"));
        }
        autoStart_.m_bRunOnStartup = c.flag;
        Open();
        SelectTab(2);
        EXPECT_EQ(Misc().AutoStartCheck()->isChecked(), c.entryPresent);
        ClickOk();
        EXPECT_EQ(QFileInfo::exists(entry), c.entryPresent);
        EXPECT_EQ(autoStart_.m_bRunOnStartup, c.entryPresent);
        EXPECT_EQ(settings::ReadFlag(settings::kRunOnStartup), c.entryPresent) << "stored when applied";
        if (c.entryPresent) {
            const auto exec = platform::ReadDesktopEntryExec(entry);
            ASSERT_TRUE(exec.has_value());
            EXPECT_TRUE(exec->exec.contains("options_tests")) << "rewritten for the running program";
        }
    }
}

}  // namespace
