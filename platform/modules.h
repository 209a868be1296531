// The program's own modules: shared objects it opens when a rarely used service is first needed (the sound
// output), so that what they link is neither loaded at start-up nor resident all day. They live in
// "<folder of the program>/../lib/plimbo/modules", which is /usr/lib/plimbo/modules for /usr/bin/plimbo and
// build/lib/plimbo/modules for build/app/plimbo; nothing else is searched.
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

/// The folder the modules are opened from.
QString ModuleFolder();
/// Opens module `name` (without ".so") once and returns its function `symbol`; null when the module or the
/// function is missing, `error` (optional) then saying why. Modules are never closed. Thread-safe.
QFunctionPointer ModuleFunction(const char* name, const char* symbol, QString* error = nullptr);

/// Tests, whose programs live elsewhere, name the folder of the build's modules; empty restores the default.
void SetModuleFolderForTesting(const QString& folder);

}  // namespace platform
