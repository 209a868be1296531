/*
 * Turns a kind and an id into one path and looks it up first in a table of overrides, then in Qt's
 * resource system. Storing and finding both build the key with ResourcePath, so an override hides
 * exactly the resource with the same path. The table is shared by all threads under one mutex.
 */
#include "platform/resources.h"

#include <QFile>
#include <QHash>
#include <QResource>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
QHash<QString, QByteArray> g_overrides;  // guarded by g_mutex

QLatin1String KindName(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::Picture: return QLatin1String("picture");
        case ResourceKind::Region: return QLatin1String("region");
        case ResourceKind::Sound: return QLatin1String("sound");
        case ResourceKind::Bitmap: return QLatin1String("bitmap");
        case ResourceKind::Icon: return QLatin1String("icon");
    }
    return QLatin1String("unknown");
}

}  // namespace

QString ResourcePath(ResourceKind kind, const QString& id) {
    return QStringLiteral(":/res/") + KindName(kind) + QLatin1Char('/') + id;
}

std::optional<QByteArray> FindResource(ResourceKind kind, const QString& id) {
    const QString path = ResourcePath(kind, id);
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_overrides.constFind(path);
        // An override with no bytes still counts as found. The returned array shares its data by
        // reference count, so clearing the table later does not invalidate it.
        if (it != g_overrides.constEnd()) return *it;
    }
    const QResource resource(path);
    // A path can be valid without having bytes, as a directory is, hence the second test.
    if (!resource.isValid() || resource.data() == nullptr) return std::nullopt;
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        // Uncompressed resources are mapped into the program; this copies nothing.
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    }
    // Unlike the raw view above, this array owns its bytes.
    return resource.uncompressedData();
}

std::optional<QByteArray> FindResource(ResourceKind kind, int id) { return FindResource(kind, QString::number(id)); }

void SetResourceForTesting(ResourceKind kind, const QString& id, const QByteArray& bytes) {
    std::lock_guard lock(g_mutex);
    g_overrides.insert(ResourcePath(kind, id), bytes);
}

void ClearResourcesForTesting() {
    std::lock_guard lock(g_mutex);
    g_overrides.clear();
}

}  // namespace platform
