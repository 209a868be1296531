// Where the program keeps its files for the logged-on user: the application name and the per-user XDG
// folders (configuration, cache, data, runtime). Pure functions of the environment; any thread.
#pragma once

#include <QString>
#include <string>

namespace platform {

/// The application name: the base name of the running executable, without directory and extension
/// ("plimbo" for the installed program). Names the settings file, the lock and the autostart entry.
QString ApplicationName();

/// Replaces the application name for the rest of the process (tests run as "plimbo"); empty restores it.
void SetApplicationNameForTesting(const QString& name);

/// The maker key chosen by SettingsStore::SetRegistryKey ("Norvant"); names the folders below.
QString MakerName();
void SetMakerName(const QString& maker);

/// $XDG_CONFIG_HOME, or ~/.config when unset or not absolute.
QString ConfigHome();
/// $XDG_CACHE_HOME, or ~/.cache.
QString CacheHome();
/// $XDG_DATA_HOME, or ~/.local/share.
QString DataHome();
/// The system configuration folders, $XDG_CONFIG_DIRS (default /etc/xdg), most important first.
QStringList ConfigDirs();
/// $XDG_RUNTIME_DIR when set and absolute; otherwise the user's temporary folder below.
QString RuntimeDir();

/// The user's temporary folder for cached files: $XDG_CACHE_HOME/<maker>/<app name>/, created with mode
/// 0700 when missing. Always ends in '/'. Never a shared folder such as /tmp.
std::string UserTempFolder();

/// Creates `path` and its parents with mode `mode` for the folders it creates; true when it exists after.
bool MakePrivateFolder(const QString& path, unsigned mode = 0700);

}  // namespace platform
