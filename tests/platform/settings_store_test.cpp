#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tests/support/xdg_sandbox.h"

namespace {

using plimbo_test::CurrentSandbox;
using plimbo_test::XdgSandbox;

// Creates the parent folders first, since QFile does not. The bytes are on disk once the function
// returns, because the QFile destructor closes the file.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SettingsStore, AbsentKeysGiveTheDefault) {
    auto& store = platform::Settings();
    EXPECT_EQ(store.GetProfileInt("CQuendrikDlg", "TopMost", 1), 1);
    // A second default for the same key shows that the result follows the argument and that the
    // first read stored nothing.
    EXPECT_EQ(store.GetProfileInt("CQuendrikDlg", "TopMost", -7), -7);
    EXPECT_EQ(store.GetProfileString("CInternetPorxyPropPage", "PorxyServer"), "");
    EXPECT_EQ(store.GetProfileString("X", "Y", "fallback"), "fallback");
}

TEST(SettingsStore, WritesLandInTheUserFileAtOnceWithExactSpelling) {
    auto& store = platform::Settings();
    EXPECT_TRUE(store.WriteProfileInt("CInternetPorxyPropPage", "bPorxy", 1));
    EXPECT_TRUE(store.WriteProfileString("CInternetPorxyPropPage", "PorxyServer", "proxy.example"));
    EXPECT_EQ(store.UserFilePath(), CurrentSandbox().SettingsFile());
    // The file is read directly, with the store still open, which shows that the writes did not
    // wait for a later flush.
    const QByteArray ini = ReadFile(CurrentSandbox().SettingsFile());
    EXPECT_TRUE(ini.contains("[CInternetPorxyPropPage]")) << ini.constData();
    EXPECT_TRUE(ini.contains("bPorxy=1")) << ini.constData();
    EXPECT_TRUE(ini.contains("PorxyServer=proxy.example")) << ini.constData();

    // A fresh store object reads what the first wrote; keys match only under their exact spelling.
    XdgSandbox::ReopenSettings();
    EXPECT_EQ(store.GetProfileInt("CInternetPorxyPropPage", "bPorxy", 0), 1);
    // bProxy differs from the stored key in the order of its letters and bporxy only in case; both
    // must miss and give 0.
    EXPECT_EQ(store.GetProfileInt("CInternetPorxyPropPage", "bProxy", 0), 0);
    EXPECT_EQ(store.GetProfileInt("CInternetPorxyPropPage", "bporxy", 0), 0);
}

TEST(SettingsStore, IntegersRoundTripIncludingNegativeAndExtremes) {
    auto& store = platform::Settings();
    for (int value : {0, 1, -1, 182, 65000, INT32_MIN, INT32_MAX}) {
        ASSERT_TRUE(store.WriteProfileInt("S", "K", value));
        // The default 12345 is not among the tested values, so a read that finds nothing cannot
        // pass for a round trip.
        EXPECT_EQ(store.GetProfileInt("S", "K", 12345), value);
    }
}

TEST(SettingsStore, TextsRoundTripWithSpecialCharacters) {
    auto& store = platform::Settings();
    for (const std::string value :
         {"", "a, b", "x=y;z", "  blanks  ", "Ünïcödé", "quote\"s", "back\\slash", "#hash"}) {
        ASSERT_TRUE(store.WriteProfileString("DataServer", "UserName", value));
        XdgSandbox::ReopenSettings();
        EXPECT_EQ(store.GetProfileString("DataServer", "UserName", "default"), value);
    }
}

TEST(SettingsStore, HandWrittenValueWithCommasIsOneText) {
    WriteFile(CurrentSandbox().SystemConfigDir() + "/Norvant/plimbo.ini",
              "[DataServer]\nUserName=office,frogs\n");
    XdgSandbox::ReopenSettings();
    EXPECT_EQ(platform::Settings().GetProfileString("DataServer", "UserName"), "office,frogs");
}

TEST(SettingsStore, ValueThatIsNoIntegerGivesTheDefault) {
    // abc and the empty value both give the default, while the blanks around 42 are ignored. An
    // empty value thus counts as missing for integers, though not for texts.
    WriteFile(CurrentSandbox().SettingsFile(), "[CQuendrikDlg]\nWndX=abc\nWndY= 42 \nTopMost=\n");
    XdgSandbox::ReopenSettings();
    auto& store = platform::Settings();
    EXPECT_EQ(store.GetProfileInt("CQuendrikDlg", "WndX", -1), -1);
    EXPECT_EQ(store.GetProfileInt("CQuendrikDlg", "WndY", -1), 42);
    EXPECT_EQ(store.GetProfileInt("CQuendrikDlg", "TopMost", 1), 1);
}

TEST(SettingsStore, SystemWideFileIsTheFallbackAndTheUserFileWins) {
    WriteFile(CurrentSandbox().SystemConfigDir() + "/Norvant/plimbo.ini",
              "[DataServer]\nUserName=office\nBaseURL=http://weather.example/plimbo/\n");
    XdgSandbox::ReopenSettings();
    auto& store = platform::Settings();
    EXPECT_EQ(store.GetProfileString("DataServer", "UserName"), "office");
    ASSERT_TRUE(store.WriteProfileString("DataServer", "UserName", "me"));
    EXPECT_EQ(store.GetProfileString("DataServer", "UserName"), "me");
    EXPECT_EQ(store.GetProfileString("DataServer", "BaseURL"), "http://weather.example/plimbo/");
    // The installation's file is never written.
    EXPECT_FALSE(
        ReadFile(CurrentSandbox().SystemConfigDir() + "/Norvant/plimbo.ini").contains("UserName=me"));
}

TEST(SettingsStore, GarbageFileGivesDefaultsAndIsKeptAsideBeforeTheFirstWrite) {
    static const char kGarbage[] = "\x00\x01[[[\xff\xfe=\n\x80garbage";
    // The explicit length is needed because the data begins with a zero byte, at which a C string
    // would end. Subtracting 1 leaves out the terminator the compiler adds.
    const QByteArray garbage(kGarbage, sizeof kGarbage - 1);
    WriteFile(CurrentSandbox().SettingsFile(), garbage);
    XdgSandbox::ReopenSettings();
    auto& store = platform::Settings();
    EXPECT_EQ(store.GetProfileInt("CQuendrikDlg", "TopMost", 1), 1);
    EXPECT_TRUE(store.WriteProfileInt("CQuendrikDlg", "TopMost", 0));
    // The copy has to match byte for byte, so it must be made before the write replaces the
    // damaged content.
    EXPECT_EQ(ReadFile(CurrentSandbox().SettingsFile() + ".damaged"), garbage);
    XdgSandbox::ReopenSettings();
    EXPECT_EQ(store.GetProfileInt("CQuendrikDlg", "TopMost", 1), 0);
}

TEST(SettingsStore, UnreadableStoreGivesDefaultsAndWritesFail) {
    // A folder where the file should be cannot be read or written, even by root.
    QDir().mkpath(CurrentSandbox().SettingsFile());
    XdgSandbox::ReopenSettings();
    auto& store = platform::Settings();
    EXPECT_EQ(store.GetProfileInt("CQuendrikDlg", "TopMost", 1), 1);
    EXPECT_FALSE(store.WriteProfileInt("CQuendrikDlg", "TopMost", 0));
    // The failed write must not leave its 0 in memory either, so the default 1 is still returned.
    EXPECT_EQ(store.GetProfileInt("CQuendrikDlg", "TopMost", 1), 1);
}

}  // namespace
