#include "platform/data_protection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "tests/support/xdg_sandbox.h"

namespace {

QString KeyFile() {
    return plimbo_test::CurrentSandbox().DataHome() + "/Norvant/plimbo/protect.key";
}

TEST(DataProtection, RoundTripKeepsEveryByteAndHidesThePlainText) {
    for (const std::string& plain : {std::string(""), std::string("secret"), std::string("p@ss w0rd;\"'\\"),
                                     std::string("\0\x01\xff", 3), std::string(5000, 'x')}) {
        const auto stored = platform::Protect(plain);
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(platform::IsProtected(*stored));
        if (plain.size() > 3) {
            EXPECT_EQ(stored->find(plain), std::string::npos);
        }
        EXPECT_EQ(platform::Unprotect(*stored), plain);
    }
}

TEST(DataProtection, TwoProtectionsOfOneTextDifferButBothOpen) {
    const auto a = platform::Protect("same"), b = platform::Protect("same");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(platform::Unprotect(*a), "same");
    EXPECT_EQ(platform::Unprotect(*b), "same");
}

TEST(DataProtection, KeyFileIsPrivateAndMadeOnFirstUseOnly) {
    EXPECT_FALSE(QFileInfo::exists(KeyFile()));
    EXPECT_EQ(platform::Unprotect("plain value"), "plain value");  // reading plain values makes no key
    EXPECT_FALSE(QFileInfo::exists(KeyFile()));
    ASSERT_TRUE(platform::Protect("x"));
    struct stat st {};
    ASSERT_EQ(::stat(KeyFile().toLocal8Bit().constData(), &st), 0);
    // The mask drops the file type bits; what is left must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST(DataProtection, ValuesThatCannotBeOpenedGiveNothing) {
    const auto stored = platform::Protect("secret");
    ASSERT_TRUE(stored);
    std::string tampered = *stored;
    // A character in the middle (the last ones may only carry base64 padding bits).
    const size_t middle = platform::kProtectedPrefix.size() + 20;
    // Choosing between two letters makes sure the character really changes, even if it was 'A'
    // already.
    tampered[middle] = tampered[middle] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string value;
    } cases[] = {
        {"tampered", tampered},
        {"not base64", std::string(platform::kProtectedPrefix) + "!!!not base64!!!"},
        {"too short", std::string(platform::kProtectedPrefix) + "AAAA"},
        {"prefix only", std::string(platform::kProtectedPrefix)},
    };
    for (const auto& c : cases) EXPECT_FALSE(platform::Unprotect(c.value).has_value()) << c.what;

    // Another key (another user, or a lost key file): the value no longer opens.
    ASSERT_TRUE(QFile::remove(KeyFile()));
    // This call makes the new key file, so the old value is tried against a wrong key and not
    // merely a missing one.
    ASSERT_TRUE(platform::Protect("new key"));
    EXPECT_FALSE(platform::Unprotect(*stored).has_value());
}

}  // namespace
