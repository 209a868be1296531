/*
 * Tests how the server's account is read and compared, from the raw text up to a whole request
 * header. Base64 here encodes the credentials that AuthorizationMatches must decode and compare
 * with a ServerAccount. The parsing tests feed account text to ParseAccount directly, while the
 * file tests write it into the sandbox with a chosen mode and go through ReadAccountFile. Where an
 * account is refused, several tests also check that the error text doesn't give away the password.
 */
#include "dataserver/server_account.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/xdg_sandbox.h"

namespace dataserver {
namespace {

// A separate encoder, so that DecodeBase64 is tested against something other than itself. Three
// bytes become four characters of six bits each, and a short last group is filled up with '='. For
// "fo", v is 0x666F00, which splits into 25, 38 and 60, giving "Zm8=".
std::string Base64(std::string_view text) {
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size() because size() - 2 would wrap round to a huge number for texts
    // shorter than two bytes. One or two bytes, or none, remain after the loop.
    for (; i + 2 < text.size(); i += 3) {
        const unsigned v =
            (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
        // v has 24 bits at most, so the topmost six need no mask.
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    if (text.size() - i == 1) {
        const unsigned v = (unsigned char)text[i] << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (text.size() - i == 2) {
        const unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

struct AuthorizationCase {
    std::string header;
    bool matches;
};

TEST(DataServerAccount, AuthorizationMatchesOnlyTheAccount) {
    // The password has a colon, a space and a two-byte UTF-8 letter, so the decoded text must be
    // split at the first colon and compared byte by byte.
    const ServerAccount account{"frog", "pa:ss w\xC3\xB6rd"};
    // The credentials are 16 bytes long and encode to 24 characters. Dropping the first leaves 23
    // and adding a '=' makes 25; neither is a multiple of four, so both must be refused before any
    // comparison. Extra spaces around the encoded part are tolerated.
    const AuthorizationCase cases[] = {
        {"Basic " + Base64("frog:pa:ss w\xC3\xB6rd"), true},
        {"basic " + Base64("frog:pa:ss w\xC3\xB6rd"), true},  // the scheme is case-insensitive
        {"Basic   " + Base64("frog:pa:ss w\xC3\xB6rd") + " ", true},
        {"", false},
        {"Basic", false},
        {"Basic ", false},
        {"Bearer " + Base64("frog:pa:ss w\xC3\xB6rd"), false},
        {"Basic " + Base64("frog:pa:ss w\xC3\xB6r"), false},    // a prefix of the password
        {"Basic " + Base64("frog:pa:ss w\xC3\xB6rdd"), false},  // the password and more
        {"Basic " + Base64("Frog:pa:ss w\xC3\xB6rd"), false},   // user names are case-sensitive
        {"Basic " + Base64("frog:"), false},
        {"Basic " + Base64(":pa:ss w\xC3\xB6rd"), false},
        {"Basic " + Base64("frog:pa:ss w\xC3\xB6rd").substr(1), false},  // broken base64
        {"Basic " + Base64("frog:pa:ss w\xC3\xB6rd") + "=", false},
        {"Basic frog:pa:ss w\xC3\xB6rd", false},  // not encoded at all
    };
    for (const AuthorizationCase& c : cases)
        EXPECT_EQ(AuthorizationMatches(c.header, account), c.matches) << c.header;
}

TEST(DataServerAccount, Base64IsDecodedStrictly) {
    // Empty input is a successful result of no bytes, which is different from the refusals below.
    EXPECT_EQ(DecodeBase64(""), std::string());
    EXPECT_EQ(DecodeBase64("Zg=="), std::string("f"));
    EXPECT_EQ(DecodeBase64("Zm8="), std::string("fo"));
    EXPECT_EQ(DecodeBase64("Zm9v"), std::string("foo"));
    // The explicit length is needed because the text begins with a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(DecodeBase64(Base64(std::string("\0\xFF\x10", 3))), std::string("\0\xFF\x10", 3));
    // These cover missing or excess padding, padding followed by more data or put in front, and
    // characters outside the alphabet, including a space.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zm9v", "Zm9v!A==", "Zm 9", "=Zm9"}) {
        EXPECT_FALSE(DecodeBase64(bad)) << bad;
    }
}

TEST(DataServerAccount, ConstantTimeEqualsIsPlainEquality) {
    EXPECT_TRUE(ConstantTimeEquals("", ""));
    EXPECT_TRUE(ConstantTimeEquals("frog:secret", "frog:secret"));
    EXPECT_FALSE(ConstantTimeEquals("frog:secre", "frog:secret"));
    EXPECT_FALSE(ConstantTimeEquals("frog:secret!", "frog:secret"));
    // With the length given, the twelfth byte is a real zero. It must count as a difference, so
    // the comparison can't stop at a terminator.
    EXPECT_FALSE(ConstantTimeEquals(std::string("frog:secret\0", 12), "frog:secret"));
    EXPECT_FALSE(ConstantTimeEquals("", "x"));
    EXPECT_FALSE(ConstantTimeEquals("x", ""));
    EXPECT_FALSE(ConstantTimeEquals("frog:secreT", "frog:secret"));
}

TEST(DataServerAccount, ParsesUserColonPassword) {
    // The user name ends at the first colon and the rest belongs to the password. One line ending,
    // "\n" or "\r\n", is dropped; a second one, or one in the middle, makes the text invalid.
    const auto a = ParseAccount("frog:se:cret\n", "test");
    ASSERT_TRUE(a.account);
    EXPECT_EQ(a.account->userName, "frog");
    EXPECT_EQ(a.account->password, "se:cret");
    EXPECT_TRUE(ParseAccount("frog:secret\r\n", "test").account);
    for (const char* bad : {"", "frog", "frog:", ":secret", "frog:secret\n\n", "frog:sec\nret", "\n"}) {
        const auto r = ParseAccount(bad, "the test text");
        EXPECT_FALSE(r.account) << bad;
        EXPECT_NE(r.error.find("the test text"), std::string::npos);
        EXPECT_EQ(r.error.find("secret"), std::string::npos) << "an error must not show the password";
    }
}

class DataServerAccountFile : public testing::Test {
protected:
    // The temporary stream is closed at the end of its statement, so the text is on disk before
    // the mode changes. chmod sets the exact mode, which creation alone wouldn't, because of the
    // umask. The loops write the same text in each round, so the content is still right after
    // 0400, when an ordinary user can't open the file for writing again.
    std::string Write(const std::string& text, mode_t mode) {
        const std::string path = plimbo_test::CurrentSandbox().Root().toStdString() + "/account";
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
};

TEST_F(DataServerAccountFile, PrivateFileIsRead) {
    // What counts is whether group or others can read: 0620 lets the group write but not read, and
    // is accepted.
    for (const mode_t mode : {0600, 0400, 0700, 0620}) {
        const AccountResult r = ReadAccountFile(Write("frog:secret\n", mode));
        ASSERT_TRUE(r.account) << std::oct << mode << ": " << r.error;
        EXPECT_EQ(r.account->password, "secret");
    }
}

TEST_F(DataServerAccountFile, FileReadableByOthersIsRefused) {
    // Each of these modes has the read bit of the group (040), of others (004) or of both.
    for (const mode_t mode : {0640, 0604, 0644, 0666, 0440}) {
        const std::string path = Write("frog:secret\n", mode);
        const AccountResult r = ReadAccountFile(path);
        EXPECT_FALSE(r.account) << std::oct << mode;
        EXPECT_NE(r.error.find("readable by other users"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("chmod 600 " + path), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find("secret"), std::string::npos);
    }
}

TEST_F(DataServerAccountFile, MissingFolderOrMalformedFileIsRefused) {
    EXPECT_FALSE(ReadAccountFile(plimbo_test::CurrentSandbox().Root().toStdString() + "/none").account);
    EXPECT_FALSE(ReadAccountFile(plimbo_test::CurrentSandbox().Root().toStdString()).account);  // a folder
    EXPECT_FALSE(ReadAccountFile(Write("no colon here\n", 0600)).account);
    // There is a colon with text on both sides, so the form is right and the size of 5002 bytes is
    // what gets it refused.
    EXPECT_FALSE(ReadAccountFile(Write(std::string(5000, 'x') + ":y", 0600)).account);
}

}  // namespace
}  // namespace dataserver
