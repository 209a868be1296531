#include "settings/settings_catalogue.h"

#include "platform/data_protection.h"
#include "platform/settings_store.h"

namespace settings {
namespace {

constexpr CatalogueEntry Int(const IntKey& k) { return {k.section, k.key, false, false, k.defaultValue}; }
constexpr CatalogueEntry Text(const TextKey& k) { return {k.section, k.key, true, k.isProtected, 0}; }

constexpr CatalogueEntry kCatalogue[] = {
    Int(kTopMost),          Int(kWndX),           Int(kWndY),           Int(kCelsius),
    Int(kLanguage),         Int(kDefaultCity),    Int(kShowPopup),      Int(kDontConnect2Net),
    Int(kUseProxy),         Text(kProxyServer),   Int(kProxyPort),      Int(kProxyNeedsPassword),
    Text(kProxyUserName),   Text(kProxyPassword), Int(kRunOnStartup),   Int(kProgressX),
    Int(kProgressY),        Text(kServerUserName), Text(kServerPassword), Text(kServerBaseUrl),
};

}  // namespace

std::span<const CatalogueEntry> Catalogue() { return kCatalogue; }

int ReadInt(const IntKey& key) { return ReadInt(key, key.defaultValue); }

int ReadInt(const IntKey& key, int defaultValue) {
    return platform::Settings().GetProfileInt(key.section, key.key, defaultValue);
}

bool ReadFlag(const IntKey& key) { return ReadInt(key) != 0; }

bool WriteInt(const IntKey& key, int value) { return platform::Settings().WriteProfileInt(key.section, key.key, value); }

bool WriteFlag(const IntKey& key, bool on) { return WriteInt(key, on ? 1 : 0); }

std::string ReadText(const TextKey& key) {
    std::string stored = platform::Settings().GetProfileString(key.section, key.key);
    if (!key.isProtected) return stored;
    return platform::Unprotect(stored).value_or(std::string());
}

bool WriteText(const TextKey& key, std::string_view value) {
    if (!key.isProtected || value.empty()) return platform::Settings().WriteProfileString(key.section, key.key, value);
    const auto protectedValue = platform::Protect(value);
    if (!protectedValue) return false;
    return platform::Settings().WriteProfileString(key.section, key.key, *protectedValue);
}

}  // namespace settings
