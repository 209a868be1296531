#include "settings/settings_catalogue.h"

#include <QSettings>
#include <QStringList>
#include <cstring>
#include <utility>

#include "platform/data_protection.h"
#include "platform/settings_store.h"

namespace settings {
namespace {

constexpr CatalogueEntry Int(const IntKey& k) {
    return {k.section, k.key, false, false, k.defaultValue};
}
constexpr CatalogueEntry Text(const TextKey& k) {
    return {k.section, k.key, true, k.isProtected, 0};
}

constexpr CatalogueEntry kCatalogue[] = {
    Int(kTopMost),
    Int(kWndX),
    Int(kWndY),
    Int(kCelsius),
    Int(kLanguage),
    Int(kDefaultCity),
    Int(kShowPopup),
    Int(kDontConnect2Net),
    Int(kUseProxy),
    Text(kProxyServer),
    Int(kProxyPort),
    Int(kProxyNeedsPassword),
    Text(kProxyUserName),
    Text(kProxyPassword),
    Int(kRunOnStartup),
    Int(kProgressX),
    Int(kProgressY),
    Text(kServerUserName),
    Text(kServerPassword),
    Text(kServerBaseUrl),
};

// The data server of this run (--data-server); empty: the stored one.
std::string& RunDataServer() {
    static std::string url;
    return url;
}

}  // namespace

std::span<const CatalogueEntry> Catalogue() {
    return kCatalogue;
}

int ReadInt(const IntKey& key) {
    return ReadInt(key, key.defaultValue);
}

int ReadInt(const IntKey& key, int defaultValue) {
    return platform::Settings().GetProfileInt(key.section, key.key, defaultValue);
}

bool ReadFlag(const IntKey& key) {
    return ReadInt(key) != 0;
}

bool WriteInt(const IntKey& key, int value) {
    return platform::Settings().WriteProfileInt(key.section, key.key, value);
}

bool WriteFlag(const IntKey& key, bool on) {
    return WriteInt(key, on ? 1 : 0);
}

std::string ReadText(const TextKey& key) {
    if (const std::string& run = RunDataServer();
        !run.empty() && std::strcmp(key.section, kServerBaseUrl.section) == 0) {
        return std::strcmp(key.key, kServerBaseUrl.key) == 0 ? run : std::string();
    }
    std::string stored = platform::Settings().GetProfileString(key.section, key.key);
    if (!key.isProtected) return stored;
    return platform::Unprotect(stored).value_or(std::string());
}

bool WriteText(const TextKey& key, std::string_view value) {
    if (!key.isProtected || value.empty())
        return platform::Settings().WriteProfileString(key.section, key.key, value);
    const auto protectedValue = platform::Protect(value);
    if (!protectedValue) return false;
    return platform::Settings().WriteProfileString(key.section, key.key, *protectedValue);
}

bool UserNamesDataServer() {
    const QString path = platform::Settings().UserFilePath();
    if (path.isEmpty()) return false;
    const QSettings user(path, QSettings::IniFormat);
    for (const TextKey* key : {&kServerBaseUrl, &kServerUserName}) {
        const QString name =
            QString::fromLatin1(key->section) + QLatin1Char('/') + QString::fromLatin1(key->key);
        const QVariant value = user.value(name);
        // An unquoted value with a comma reads as a list; it still names something.
        const QString text = value.typeId() == QMetaType::QStringList
                                 ? value.toStringList().join(QLatin1Char(','))
                                 : value.toString();
        if (!text.trimmed().isEmpty()) return true;
    }
    return false;
}

void UseDataServerForThisRun(std::string baseUrl) {
    RunDataServer() = std::move(baseUrl);
}

}  // namespace settings
