// Per-user protection of secret settings values (passwords): libsodium secretbox with a 32-byte key that is
// created on first use in $XDG_DATA_HOME/<maker>/<app name>/protect.key (mode 0600). The stored form is the
// prefix kProtectedPrefix followed by base64(nonce + ciphertext). Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kProtectedPrefix = "protected:v1:";

/// The protected form of `plain`; nullopt when no key can be read or created.
std::optional<std::string> Protect(std::string_view plain);

/// The plain text of a stored value. A value without the prefix is plain already and returned as it is; a
/// protected value that cannot be opened (another user's key, no key, damaged text) gives nullopt. Never
/// logs or shows the value.
std::optional<std::string> Unprotect(std::string_view stored);

/// True when `stored` carries the protected prefix.
bool IsProtected(std::string_view stored);

}  // namespace platform
