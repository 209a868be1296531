// The data server's account for HTTP Basic authentication: read from a private file or from the
// environment (never from the command line, which other users can read), and checked against the
// Authorization header of a request in constant time. The password is never logged or shown. Pure
// functions apart from the file read; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dataserver {

/// The environment variable that may carry the account as "user:password".
inline constexpr std::string_view kAccountEnvironmentVariable = "PLIMBO_DATASERVER_ACCOUNT";

struct ServerAccount {
    std::string userName;
    std::string password;
};

struct AccountResult {
    std::optional<ServerAccount> account;
    std::string error;  // when there is no account: why (never containing the password)
};

/// Reads "user:password" (one line; a trailing line break is dropped). The user name is split off at the
/// first
/// ':' and may not be empty; the password is the rest, which may hold ':' but must not be empty.
AccountResult ParseAccount(std::string_view text, std::string_view source);

/// Reads the account file. Refused when it is not a regular file or when group or others may read it.
AccountResult ReadAccountFile(const std::string& path);

/// True when `authorization` (the request's Authorization header value) is "Basic" with the base64 of
/// "user:password" of `account`. The comparison takes the same time wherever the texts differ.
bool AuthorizationMatches(std::string_view authorization, const ServerAccount& account);

/// Strict base64 (RFC 4648, with padding); nothing for any other text.
std::optional<std::string> DecodeBase64(std::string_view text);

/// Equality whose running time depends only on the length of `expected`, not on where the texts differ.
bool ConstantTimeEquals(std::string_view given, std::string_view expected);

}  // namespace dataserver
