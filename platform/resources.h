// The program's own resources (pictures, window outlines, the sound, bitmaps, the icon, the glyph atlas),
// looked up by kind and id in the Qt resource system at ":/res/<kind>/<id>". Tests may add resources of their
// own, which take precedence. Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

enum class ResourceKind { Picture, Region, Sound, Bitmap, Icon, Glyphs };

/// The Qt resource path of a resource (":/res/picture/153").
QString ResourcePath(ResourceKind kind, const QString& id);

/// The bytes of the resource; nullopt when there is no resource of that kind and id.
std::optional<QByteArray> FindResource(ResourceKind kind, const QString& id);
std::optional<QByteArray> FindResource(ResourceKind kind, int id);

/// Gives back the memory pages of the program's mapped resource data once the resource bytes FindResource
/// returned are decoded: those of these bytes and of the resources around them, which reading them mapped in
/// as well. Resources the program maps from its own file stay on disk (and in the page cache) instead of in
/// the process, and a later read maps them in again. Does nothing for bytes that were copied (compressed
/// resources, those a test supplied) or not found by FindResource.
void ReleaseResourcePages(const QByteArray& bytes);

/// Adds (or replaces) a resource for the rest of the process; for tests with pictures of their own.
void SetResourceForTesting(ResourceKind kind, const QString& id, const QByteArray& bytes);
/// Removes every resource added by SetResourceForTesting.
void ClearResourcesForTesting();

}  // namespace platform
