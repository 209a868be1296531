// The program's own resources (pictures, window outlines, the sound, bitmaps, the icon), looked up by kind
// and id in the Qt resource system at ":/res/<kind>/<id>". Tests may add resources of their own, which
// take precedence. Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

enum class ResourceKind { Picture, Region, Sound, Bitmap, Icon };

/// The Qt resource path of a resource (":/res/picture/153").
QString ResourcePath(ResourceKind kind, const QString& id);

/// The bytes of the resource; nullopt when there is no resource of that kind and id.
std::optional<QByteArray> FindResource(ResourceKind kind, const QString& id);
std::optional<QByteArray> FindResource(ResourceKind kind, int id);

/// Adds (or replaces) a resource for the rest of the process; for tests with pictures of their own.
void SetResourceForTesting(ResourceKind kind, const QString& id, const QByteArray& bytes);
/// Removes every resource added by SetResourceForTesting.
void ClearResourcesForTesting();

}  // namespace platform
