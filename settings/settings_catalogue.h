// The settings catalogue: every section and key the program stores, spelt exactly as the program has always
// written them (misspellings included: bPorxy, PorxyProt, CDiveresesPropPage), with their defaults, and the
// typed reads and writes through the process-wide settings store. Flags read as on when non-zero. The two
// passwords are kept protected (platform/data_protection.h). User-interface thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace settings {

/// An integer or flag value. `defaultValue` is the catalogue's default; the keys whose default depends on
/// the machine (window position, language) are read with an explicit default instead.
struct IntKey {
    const char* section;
    const char* key;
    int defaultValue;
};

/// A text value; its default is the empty text. A protected value is stored encrypted for the user.
struct TextKey {
    const char* section;
    const char* key;
    bool isProtected = false;
};

// Main window.
inline constexpr IntKey kTopMost{"CQuendrikDlg", "TopMost", 1};
inline constexpr IntKey kWndX{"CQuendrikDlg", "WndX", -1};  // default: centred on the screen
inline constexpr IntKey kWndY{"CQuendrikDlg", "WndY", -1};
inline constexpr IntKey kCelsius{"CQuendrikDlg", "bCelsius", 1};
// Translation: the user-interface language id; default the system language.
inline constexpr IntKey kLanguage{"CTranslator", "Language", 2};
// City weather dialog: location id of the default city; -1 means none.
inline constexpr IntKey kDefaultCity{"CStaedteWetterDlg", "DefaultCity", 182};
// Misc options page. m_bShowPopup = 1 means the popup is NOT shown.
inline constexpr IntKey kShowPopup{"CDiveresesPropPage", "m_bShowPopup", 0};
inline constexpr IntKey kDontConnect2Net{"CDiveresesPropPage", "m_bDontConnect2Net", 0};
// Proxy options page.
inline constexpr IntKey kUseProxy{"CInternetPorxyPropPage", "bPorxy", 0};
inline constexpr TextKey kProxyServer{"CInternetPorxyPropPage", "PorxyServer"};
inline constexpr IntKey kProxyPort{"CInternetPorxyPropPage", "PorxyProt", 80};
inline constexpr IntKey kProxyNeedsPassword{"CInternetPorxyPropPage", "bPorxyPasswd", 0};
inline constexpr TextKey kProxyUserName{"CInternetPorxyPropPage", "ProxyUserName"};
inline constexpr TextKey kProxyPassword{"CInternetPorxyPropPage", "ProxyPasswd", true};
// Application.
inline constexpr IntKey kRunOnStartup{"Config", "RunOnStartup", 0};
// Progress window position; -1 means none stored.
inline constexpr IntKey kProgressX{"Settings", "X", -1};
inline constexpr IntKey kProgressY{"Settings", "Y", -1};
// Data server account and address, provided with the installation (or set by the user).
inline constexpr TextKey kServerUserName{"DataServer", "UserName"};
inline constexpr TextKey kServerPassword{"DataServer", "Password", true};
inline constexpr TextKey kServerBaseUrl{"DataServer", "BaseURL"};

/// One row of the catalogue, for the tests and the documentation.
struct CatalogueEntry {
    const char* section;
    const char* key;
    bool isText;
    bool isProtected;
    int defaultValue;  // integers only
};

/// Every key the program reads or writes.
std::span<const CatalogueEntry> Catalogue();

/// The stored integer, or the key's catalogue default.
int ReadInt(const IntKey& key);
/// The stored integer, or `defaultValue`.
int ReadInt(const IntKey& key, int defaultValue);
/// The stored flag (non-zero = on), or the catalogue default.
bool ReadFlag(const IntKey& key);
/// Stores the value at once; false when the store cannot be written (callers ignore it).
bool WriteInt(const IntKey& key, int value);
bool WriteFlag(const IntKey& key, bool on);

/// The stored text, or the empty text. A protected key is unprotected; a plain value stored under it is
/// read as it is; one that cannot be unprotected reads as the empty text.
std::string ReadText(const TextKey& key);
/// Stores the text (protected keys in protected form, never in the clear); false when that fails.
bool WriteText(const TextKey& key, std::string_view value);

/// True when the user's own settings file names a data server (a non-empty DataServer/BaseURL or
/// UserName). The installation's file (/etc/xdg) does not count: its server is the default, not a choice.
bool UserNamesDataServer();

/// For this run only: ReadText gives `baseUrl` for DataServer/BaseURL and the empty text for its UserName
/// and Password, whatever the settings hold; nothing is written. Call before the first read (main thread,
/// before any other thread starts); an empty `baseUrl` changes nothing.
void UseDataServerForThisRun(std::string baseUrl);

}  // namespace settings
