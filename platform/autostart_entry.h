// The user's list of programs started at log-on: XDG autostart entries,
// $XDG_CONFIG_HOME/autostart/<name>.desktop. Entries of other programs are never touched.
// User-interface thread.
#pragma once

#include <QString>

namespace platform {

/// Writes the entry <name>.desktop whose Exec starts `executablePath` (quoted as the Desktop Entry
/// specification demands, so any path starts the right file and nothing else). Replaces an existing entry
/// of that name. False when the entry cannot be written.
bool WriteAutostartEntry(const QString& name, const QString& executablePath);

/// Deletes the entry <name>.desktop; false when there is none or it cannot be deleted.
bool DeleteAutostartEntry(const QString& name);

/// Whether the entry <name>.desktop exists.
bool AutostartEntryExists(const QString& name);

/// Path of the entry <name>.desktop (whether or not it exists).
QString AutostartEntryPath(const QString& name);

}  // namespace platform
