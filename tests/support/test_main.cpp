// The main of every test program: a Qt application (widgets, or core only for the programs built with
// PLIMBO_TEST_CORE_APP), the application name "plimbo", and a fresh XDG sandbox for each test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#ifndef PLIMBO_TEST_CORE_APP
#include <QApplication>

#include "platform/qt_message_box.h"
#endif

#include "platform/user_folders.h"
#include "tests/support/xdg_sandbox.h"

namespace {

class SandboxPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        sandbox_ = std::make_unique<plimbo_test::XdgSandbox>();
    }
    void OnTestEnd(const testing::TestInfo&) override { sandbox_.reset(); }
    std::unique_ptr<plimbo_test::XdgSandbox> sandbox_;
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
#ifdef PLIMBO_TEST_CORE_APP
    QCoreApplication application(argc, argv);
#else
    QApplication application(argc, argv);
    platform::InstallQtMessageBoxes();
#endif
    platform::SetApplicationNameForTesting(QStringLiteral("plimbo"));
    testing::UnitTest::GetInstance()->listeners().Append(new SandboxPerTest);  // gtest owns listeners
    return RUN_ALL_TESTS();
}
