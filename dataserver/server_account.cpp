/*
 * Reads the one account the server may require and checks a request's Authorization value against
 * it. ReadAccountFile opens the file, refuses it by type, permissions or size, and hands its text
 * to ParseAccount, which splits it into user and password. For a request, AuthorizationMatches
 * takes the Basic token, decodes it with DecodeBase64 and compares the result with the joined
 * account through ConstantTimeEquals. Failures while reading come back as an error text, while a
 * malformed Authorization value simply does not match.
 */
#include "dataserver/server_account.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_descriptor.h"

namespace dataserver {
namespace {

using platform::FileDescriptor;

// Gives the 6-bit value of a Base64 digit: "Z" is 25, "a" is 26, "9" is 61. "=" gives -1 like any
// other foreign character, so the caller has to deal with padding first.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

AccountResult ParseAccount(std::string_view text, std::string_view source) {
    AccountResult result;
    // Removes one line ending, LF before CR, so that "\r\n" goes completely. A second line end
    // stays in the text and is refused by the loop below.
    if (text.ends_with("\n")) text.remove_suffix(1);
    if (text.ends_with("\r")) text.remove_suffix(1);
    // The first colon divides the text, so a password may contain colons but a user name cannot:
    // "frog:a:b" is user "frog" with password "a:b".
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
        result.error = std::string(source) + " does not hold an account \"user:password\"";
        return result;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            result.error = std::string(source) + " holds more than one line \"user:password\"";
            return result;
        }
    }
    result.account = ServerAccount{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
    return result;
}

AccountResult ReadAccountFile(const std::string& path) {
    AccountResult result;
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO, which the
    // file type check then refuses. O_NOCTTY keeps a terminal device from becoming the controlling
    // terminal.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        result.error = "cannot open the account file " + path + ": " + std::strerror(errno);
        return result;
    }
    // Checked on the open file, so that the file read is the file checked.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = "the account file " + path + " is not a regular file";
        return result;
    }
    // Either read bit is enough to refuse the file: 0640 and 0604 fail, 0600 passes.
    if (info.st_mode & (S_IRGRP | S_IROTH)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        result.error = "the account file " + path + " is readable by other users (mode " + mode +
                       "); make it private with: chmod 600 " + path;
        return result;
    }
    constexpr off_t kLongest = 4096;
    if (info.st_size > kLongest) {
        result.error = "the account file " + path + " is longer than one line \"user:password\"";
        return result;
    }
    std::string text;
    char buffer[1024];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = "cannot read the account file " + path + ": " + std::strerror(errno);
            return result;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Counted again while reading, because the file can grow after fstat reported its size.
        if (text.size() > static_cast<std::size_t>(kLongest)) {
            result.error = "the account file " + path + " is longer than one line \"user:password\"";
            return result;
        }
    }
    return ParseAccount(text, "the account file " + path);
}

// Decodes padded Base64 in groups of four digits, each giving up to three bytes: "Zjpw" gives
// "f:p" and "Zg==" gives "f". Line breaks and missing padding are refused, while an empty text
// decodes to an empty string.
std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return {};
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only in the last two places of the last group; anywhere else "="
            // falls through to Base64Value and fails.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return {};  // data after padding
            v[k] = Base64Value(c);
            if (v[k] < 0) return {};
        }
        const unsigned bits =
            (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
        out += static_cast<char>((bits >> 16) & 0xFF);
        if (padding < 2) out += static_cast<char>((bits >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(bits & 0xFF);
    }
    return out;
}

bool ConstantTimeEquals(std::string_view given, std::string_view expected) {
    // Walks the expected text whole whatever is given, and folds every difference (length included) into
    // one value, so there is no early exit for a timing probe to find.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    // Missing bytes count as zero and surplus ones are not looked at, so the length difference
    // noted above is what rejects "frog:secretX" against "frog:secret".
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0u;
        difference |= g ^ static_cast<unsigned char>(expected[i]);
    }
    return difference == 0;
}

bool AuthorizationMatches(std::string_view authorization, const ServerAccount& account) {
    while (!authorization.empty() && authorization.front() == ' ') authorization.remove_prefix(1);
    const std::size_t blank = authorization.find(' ');
    if (blank == std::string_view::npos || !EqualsIgnoringCase(authorization.substr(0, blank), "Basic")) {
        return false;
    }
    std::string_view token = authorization.substr(blank + 1);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    const std::optional<std::string> credentials = DecodeBase64(token);
    if (!credentials) return false;
    // A parsed user name holds no colon, so the joined text stands for exactly one pair of user
    // and password, and the decoded credentials need no splitting.
    const std::string expected = account.userName + ":" + account.password;
    return ConstantTimeEquals(*credentials, expected);
}

}  // namespace dataserver
