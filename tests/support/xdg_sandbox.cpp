#include "tests/support/xdg_sandbox.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <stdexcept>

#include "platform/resources.h"
#include "platform/settings_store.h"

namespace plimbo_test {
namespace {
XdgSandbox* g_current = nullptr;

void SetEnv(const char* name, const QString& value) {
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}
}  // namespace

XdgSandbox::XdgSandbox() {
    // mkdtemp replaces the six X characters in place, so root_ is read from the buffer afterwards.
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/plimbo-test-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create the test folder");
    root_ = QString::fromLocal8Bit(tmpl);
    for (const QString& dir : {ConfigHome(), CacheHome(), DataHome(), RuntimeDir(), SystemConfigDir()}) {
        QDir().mkpath(dir);
        // XDG requires the runtime folder to be open to its owner alone.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    SetEnv("XDG_CONFIG_HOME", ConfigHome());
    SetEnv("XDG_CACHE_HOME", CacheHome());
    SetEnv("XDG_DATA_HOME", DataHome());
    SetEnv("XDG_RUNTIME_DIR", RuntimeDir());
    SetEnv("XDG_CONFIG_DIRS", SystemConfigDir());
    ReopenSettings();
    g_current = this;
}

XdgSandbox::~XdgSandbox() {
    // A newer sandbox may have registered itself meanwhile and must stay current.
    if (g_current == this) g_current = nullptr;
    if (!qEnvironmentVariableIsSet("PLIMBO_KEEP_TEST_DIRS")) QDir(root_).removeRecursively();
}

void XdgSandbox::ReopenSettings() {
    platform::Settings().SetRegistryKey(QStringLiteral("Norvant"));
}

XdgSandbox& CurrentSandbox() {
    if (!g_current) throw std::logic_error("no test sandbox");
    return *g_current;
}

}  // namespace plimbo_test
