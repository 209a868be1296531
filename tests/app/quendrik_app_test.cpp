#include "app/quendrik_app.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <optional>
#include <vector>

#include "platform/message_box.h"
#include "platform/random.h"
#include "platform/settings_store.h"
#include "platform/single_instance.h"
#include "settings/settings_catalogue.h"
#include "tests/support/xdg_sandbox.h"

namespace {

using plimbo_test::CurrentSandbox;

// Records what the application had done by the time it made its main window, and what it does after.
struct Journal {
    std::vector<std::string> steps;
    // Empty until the factory runs, so that "no window made" cannot be taken for a flag that was
    // off.
    std::optional<bool> runOnStartupAtWindow;
    QString settingsFileAtWindow;
    bool heldLockAtWindow = false;
};

class RecordingWindow final : public CQuendrikApp::MainWindow {
public:
    explicit RecordingWindow(Journal& journal) : journal_(journal) {}
    ~RecordingWindow() override { journal_.steps.push_back("window destroyed"); }
    int DoModal() override {
        journal_.steps.push_back("modal run");
        if (raiseDuringRun) {
            // The signal as the session or `kill` sends it; the run ends only when it reaches EndSession.
            QTimer::singleShot(0, [this] { std::raise(*raiseDuringRun); });
            QTimer::singleShot(60000, &loop_, [this] { loop_.exit(1); });
            if (loop_.exec() != 0) journal_.steps.push_back("no EndSession");
        }
        return 2;
    }
    void EndSession() override {
        journal_.steps.push_back("end session");
        loop_.exit(0);
    }
    std::optional<int> raiseDuringRun;

private:
    Journal& journal_;
    QEventLoop loop_;
};

// The returned function keeps a reference to the journal too. It takes its copies before it makes
// the window, so they show what InitInstance had finished by then.
CQuendrikApp::MainWindowFactory Factory(Journal& journal) {
    return [&journal](CQuendrikApp& app) -> std::unique_ptr<CQuendrikApp::MainWindow> {
        journal.steps.push_back("window made");
        journal.runOnStartupAtWindow = app.m_bRunOnStartup;
        journal.settingsFileAtWindow = platform::Settings().UserFilePath();
        journal.heldLockAtWindow = app.m_hMutex && app.m_hMutex->Held();
        return std::make_unique<RecordingWindow>(journal);
    };
}

TEST(QuendrikApp, StartsInOrderRunsTheWindowOnceAndReturnsFalse) {
    // The flag is off by default, so a true seen at the window can only come from reading this
    // stored value.
    settings::WriteFlag(settings::kRunOnStartup, true);
    Journal journal;
    {
        // The block destroys the application before the checks below, which need Instance() to be
        // null again.
        CQuendrikApp app(Factory(journal));
        EXPECT_EQ(CQuendrikApp::Instance(), &app);
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.m_strName, "plimbo");
    }
    EXPECT_EQ(journal.steps, (std::vector<std::string>{"window made", "modal run", "window destroyed"}));
    // The branch was named and the flag read before the window; the instance lock was held.
    EXPECT_EQ(journal.settingsFileAtWindow, CurrentSandbox().SettingsFile());
    EXPECT_EQ(journal.runOnStartupAtWindow, true);
    EXPECT_TRUE(journal.heldLockAtWindow);
    EXPECT_EQ(CQuendrikApp::Instance(), nullptr);
}

TEST(QuendrikApp, SecondInstanceShowsTheMessageMakesNoWindowAndWritesBackTheFlag) {
    // Any non-zero value counts as on, but a flag is written as 1. The change from 7 to 1
    // therefore proves that the value was written back and not just left alone.
    settings::WriteInt(settings::kRunOnStartup, 7);
    // Must live until the second InitInstance has returned, or the lock would be free again.
    platform::SingleInstanceGuard running;  // the first instance
    ASSERT_TRUE(running.Acquire("plimboPrevent"));
    // Records the message box that InitInstance raises, so the test does not wait for a click.
    platform::ScriptedMessageBoxes boxes;
    Journal journal;
    {
        CQuendrikApp app(Factory(journal));
        EXPECT_FALSE(app.InitInstance());
    }
    EXPECT_TRUE(journal.steps.empty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Plimbo already running on this machine");
    EXPECT_EQ(boxes.Shown()[0].caption, "Plimbo");
    EXPECT_EQ(boxes.Shown()[0].buttons, platform::MessageButtons::Ok);
    // The flag it read (on) is written back as 1.
    EXPECT_EQ(settings::ReadInt(settings::kRunOnStartup), 1);
}

// SIGTERM (the session, `kill`), SIGINT (Ctrl+C) and SIGHUP (the terminal closed) end the run through the
// window's closing path, and the program's handlers go with the run.
TEST(QuendrikApp, TerminationSignalsEndTheRunThroughTheWindow) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction before {};
        ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
        Journal journal;
        {
            CQuendrikApp app([&journal, signal](CQuendrikApp&) -> std::unique_ptr<CQuendrikApp::MainWindow> {
                auto window = std::make_unique<RecordingWindow>(journal);
                window->raiseDuringRun = signal;
                return window;
            });
            app.InitInstance();
        }
        EXPECT_EQ(journal.steps, (std::vector<std::string>{"modal run", "end session", "window destroyed"}));
        struct sigaction now {};
        ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, before.sa_handler) << "the handler before the run is back";
    }
}

TEST(QuendrikApp, AfterTheFirstInstanceEndsANewStartRuns) {
    Journal journal;
    {
        CQuendrikApp first(Factory(journal));
        first.InitInstance();
    }
    // Can run only if the first application gave up the lock when its block ended; the second
    // "modal run" is the proof.
    CQuendrikApp second(Factory(journal));
    second.InitInstance();
    EXPECT_EQ(std::count(journal.steps.begin(), journal.steps.end(), "modal run"), 2);
}

TEST(QuendrikApp, SeedsTheGeneratorFromTheClock) {
    // The seed is the time in whole seconds, which may tick over during the test. All seconds in
    // between are tried: with 100 before and 101 after, the seeds 100 and 101.
    const std::time_t before = std::time(nullptr);
    CQuendrikApp app([](CQuendrikApp&) { return std::unique_ptr<CQuendrikApp::MainWindow>(); });
    app.InitInstance();
    // Has to be drawn before the loop, which seeds the same generator again.
    const int drawn = platform::Random();
    const std::time_t after = std::time(nullptr);
    bool matches = false;
    for (std::time_t t = before; t <= after; ++t) {
        platform::SeedRandom(static_cast<unsigned>(t));
        matches = matches || platform::Random() == drawn;
    }
    EXPECT_TRUE(matches);
}

TEST(QuendrikApp, SettingsFileAfterARunHasTheCatalogueSpellings) {
    settings::WriteFlag(settings::kTopMost, false);
    settings::WriteInt(settings::kDefaultCity, 233);
    {
        CQuendrikApp app([](CQuendrikApp&) { return std::unique_ptr<CQuendrikApp::MainWindow>(); });
        app.InitInstance();
    }
    QFile file(CurrentSandbox().SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ini = file.readAll();
    for (const char* expected : {"[Config]", "RunOnStartup=0", "[CQuendrikDlg]", "TopMost=0",
                                 "[CStaedteWetterDlg]", "DefaultCity=233"}) {
        EXPECT_TRUE(ini.contains(expected)) << expected << "\n" << ini.constData();
    }
}

}  // namespace
