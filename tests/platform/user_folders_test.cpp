#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>

#include "tests/support/xdg_sandbox.h"

namespace {

TEST(UserFolders, TemporaryFolderIsPrivatePerUserAndEndsInASeparator) {
    const std::string folder = platform::UserTempFolder();
    EXPECT_EQ(QString::fromStdString(folder), plimbo_test::CurrentSandbox().CacheHome() + "/Norvant/plimbo/");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type and leaves the permission bits: everything for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(UserFolders, RelativeOrUnsetXdgVariablesFallBackBelowHome) {
    const QString home = plimbo_test::CurrentSandbox().Root() + "/home";
    ::setenv("HOME", home.toLocal8Bit().constData(), 1);
    ::setenv("XDG_CACHE_HOME", "relative/cache", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(platform::CacheHome(), home + "/.cache");
    EXPECT_EQ(platform::ConfigHome(), home + "/.config");
    EXPECT_EQ(platform::DataHome(), home + "/.local/share");
    EXPECT_EQ(platform::ConfigDirs(), QStringList{"/etc/xdg"});
    EXPECT_TRUE(
        QString::fromStdString(platform::UserTempFolder()).startsWith(home + "/.cache/Norvant/plimbo"));
}

TEST(UserFolders, ApplicationNameFollowsTheOverride) {
    EXPECT_EQ(platform::ApplicationName(), "plimbo");
    platform::SetApplicationNameForTesting("Plimbo-Copy");
    EXPECT_EQ(platform::ApplicationName(), "Plimbo-Copy");
    // The override outlasts this test, so the usual name is put back.
    platform::SetApplicationNameForTesting("plimbo");
}

}  // namespace
