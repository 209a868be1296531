#include "platform/resources.h"

#include <sys/mman.h>
#include <unistd.h>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QResource>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace platform {
namespace {

std::mutex g_mutex;
QHash<QString, QByteArray> g_overrides;  // guarded by g_mutex
std::set<const uchar*> g_mapped;         // resource data handed out without a copy; guarded by g_mutex

// The program's uncompressed resource data, as runs of bytes that lie next to each other in its read-only
// file mapping (rcc puts them one after the other, each behind its 4-byte length). Guarded by g_mutex.
struct Run {
    uintptr_t begin;
    uintptr_t end;
};
std::vector<Run> g_runs;
bool g_runsKnown = false;

// Every uncompressed resource below ":/res", merged into runs where at most a few bytes lie between two.
void FindRunsLocked() {
    if (g_runsKnown) return;
    g_runsKnown = true;
    QDirIterator it(QStringLiteral(":/res"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QResource resource(it.next());
        if (resource.isValid() && resource.data() &&
            resource.compressionAlgorithm() == QResource::NoCompression) {
            const auto begin = reinterpret_cast<uintptr_t>(resource.data());
            g_runs.push_back({begin, begin + static_cast<uintptr_t>(resource.size())});
        }
    }
    std::sort(g_runs.begin(), g_runs.end(), [](const Run& a, const Run& b) { return a.begin < b.begin; });
    constexpr uintptr_t kNextTo = 16;  // a length and alignment between two resources
    std::vector<Run> merged;
    for (const Run& run : g_runs) {
        if (!merged.empty() && run.begin <= merged.back().end + kNextTo) {
            merged.back().end = std::max(merged.back().end, run.end);
        } else {
            merged.push_back(run);
        }
    }
    g_runs = std::move(merged);
}

QLatin1String KindName(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::Picture:
            return QLatin1String("picture");
        case ResourceKind::Region:
            return QLatin1String("region");
        case ResourceKind::Sound:
            return QLatin1String("sound");
        case ResourceKind::Bitmap:
            return QLatin1String("bitmap");
        case ResourceKind::Icon:
            return QLatin1String("icon");
        case ResourceKind::Glyphs:
            return QLatin1String("glyphs");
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
        if (it != g_overrides.constEnd()) return *it;
    }
    const QResource resource(path);
    if (!resource.isValid() || resource.data() == nullptr) return std::nullopt;
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        // Uncompressed resources are mapped into the program; this copies nothing.
        {
            std::lock_guard lock(g_mutex);
            g_mapped.insert(resource.data());
        }
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    }
    return resource.uncompressedData();
}

std::optional<QByteArray> FindResource(ResourceKind kind, int id) {
    return FindResource(kind, QString::number(id));
}

void ReleaseResourcePages(const QByteArray& bytes) {
    const auto* begin = reinterpret_cast<const uchar*>(bytes.constData());
    // Only the program's own read-only pages: given back, they are read from its file again when needed.
    // On memory of the heap or the stack the same call would zero it.
    std::lock_guard lock(g_mutex);
    QByteArray view = bytes;  // a copy of raw data stays raw: no block of its own (d_ptr null)
    if (view.data_ptr().d_ptr() != nullptr || !g_mapped.contains(begin)) return;
    // Reading one resource maps its neighbours too (the kernel maps up to 64 KB of cached file pages around
    // a fault), so the pages of all the resource data go back, not only those of these bytes.
    FindRunsLocked();
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (const Run& run : g_runs) {
        const uintptr_t first = (run.begin + page - 1) & ~(page - 1);
        const uintptr_t end = run.end & ~(page - 1);
        if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    }
}

void SetResourceForTesting(ResourceKind kind, const QString& id, const QByteArray& bytes) {
    std::lock_guard lock(g_mutex);
    g_overrides.insert(ResourcePath(kind, id), bytes);
}

void ClearResourcesForTesting() {
    std::lock_guard lock(g_mutex);
    g_overrides.clear();
}

}  // namespace platform
