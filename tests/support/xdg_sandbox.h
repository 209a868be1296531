// Test support: every test runs with its own XDG folders (configuration, cache, data, runtime and the system
// configuration folders) below a fresh temporary folder, and with the settings store re-opened there, so no
// test touches the real user's files or sees another test's. The shared test main installs this for each
// test; tests reach the folders through CurrentSandbox().
#pragma once

#include <QString>

namespace plimbo_test {

class XdgSandbox {
public:
    /// Makes the folders, points the environment at them, re-opens the settings store.
    XdgSandbox();
    /// Removes the folders (kept when PLIMBO_KEEP_TEST_DIRS is set).
    ~XdgSandbox();
    XdgSandbox(const XdgSandbox&) = delete;
    XdgSandbox& operator=(const XdgSandbox&) = delete;

    QString Root() const { return root_; }
    QString ConfigHome() const { return root_ + "/config"; }
    QString CacheHome() const { return root_ + "/cache"; }
    QString DataHome() const { return root_ + "/data"; }
    QString RuntimeDir() const { return root_ + "/runtime"; }
    /// The system configuration folder ($XDG_CONFIG_DIRS), standing in for /etc/xdg.
    QString SystemConfigDir() const { return root_ + "/etc-xdg"; }
    /// The user's settings file: <config>/Norvant/plimbo.ini.
    QString SettingsFile() const { return ConfigHome() + "/Norvant/plimbo.ini"; }

    /// Re-opens the settings store (after a test wrote the files by hand).
    static void ReopenSettings();

private:
    QString root_;
};

/// The sandbox of the running test.
XdgSandbox& CurrentSandbox();

}  // namespace plimbo_test
