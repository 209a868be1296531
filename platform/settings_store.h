// The per-user settings store: named sections holding named integer and text values, kept in an INI file
// ($XDG_CONFIG_HOME/<maker>/<app name>.ini), with a read-only system-wide file of the same name in each
// $XDG_CONFIG_DIRS folder (/etc/xdg/...) as the fallback an installation provides. One object serves the
// whole process (Settings()); it keeps the file in memory, so reads are cheap. Thread-safe.
#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace platform {

class SettingsStore {
public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// Selects the branch of the store: the file <maker>/<application name>.ini below the user's
    /// configuration folder, read afresh from disk. Call once before any other access (tests call it again
    /// after pointing the XDG folders elsewhere). Before the first call reads give defaults and writes fail.
    void SetRegistryKey(const QString& maker);

    /// The stored integer, or `defaultValue` when the section or key is absent, not an integer, or the
    /// store cannot be read. The user's file wins over the system-wide one.
    int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const;

    /// The stored text (UTF-8), or `defaultValue` when absent.
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue = {}) const;

    /// Stores the value in the user's file at once (the file is written before this returns). False when
    /// the file cannot be written; the previous value then stays. A user's file that is not text at all is
    /// first moved aside to <file>.damaged, so nothing it held is lost.
    bool WriteProfileInt(std::string_view section, std::string_view key, int value);
    bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

    /// Path of the user's settings file (empty before SetRegistryKey).
    QString UserFilePath() const;

private:
    bool WriteValue(std::string_view section, std::string_view key, const QString& value);
    // Looks the key up in the user's file, then in the system files; null QString when absent. Values are
    // remembered until the next write or re-open: the store's file is ours, and the city list reads the
    // unit once per row.
    QString Lookup(std::string_view section, std::string_view key) const;
    QString LookupUncached(const QString& path) const;

    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> user_;                 // guarded by mutex_
    std::vector<std::unique_ptr<QSettings>> system_;  // guarded by mutex_
    mutable QHash<QString, QString> cache_;           // guarded by mutex_
    bool damaged_ = false;  // the user's file is no text; moved aside (.damaged) before the first write
};

/// The process-wide store.
SettingsStore& Settings();

}  // namespace platform
