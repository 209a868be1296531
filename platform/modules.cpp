#include "platform/modules.h"

#include <QCoreApplication>
#include <QLibrary>
#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
QString g_testFolder;                                      // guarded by g_mutex
std::map<QString, std::unique_ptr<QLibrary>> g_libraries;  // guarded by g_mutex; never unloaded

QString FolderLocked() {
    if (!g_testFolder.isEmpty()) return g_testFolder;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/plimbo/modules");
}

}  // namespace

QString ModuleFolder() {
    std::lock_guard lock(g_mutex);
    return FolderLocked();
}

QFunctionPointer ModuleFunction(const char* name, const char* symbol, QString* error) {
    std::lock_guard lock(g_mutex);
    const QString path = FolderLocked() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".so");
    std::unique_ptr<QLibrary>& library = g_libraries[path];
    if (!library) library = std::make_unique<QLibrary>(path);
    // QLibrary takes a path with a suffix as it stands; a failed load is tried again on the next call.
    if (!library->isLoaded() && !library->load()) {
        if (error) *error = library->errorString();
        return nullptr;
    }
    const QFunctionPointer function = library->resolve(symbol);
    if (!function && error) *error = library->errorString();
    return function;
}

void SetModuleFolderForTesting(const QString& folder) {
    std::lock_guard lock(g_mutex);
    g_testFolder = folder;
}

}  // namespace platform
