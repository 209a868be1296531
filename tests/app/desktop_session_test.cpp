// The real program through a desktop session, on a private Xvfb with openbox: ended by a signal or by the
// loss of its X server right after the user moved it or changed its options, and started twice. Each wait
// is for the state itself (the settings file, the server's window positions and stacking), with time-outs
// that only matter when something is wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <cstdio>

#include "platform/link_opener.h"
#include "settings/settings_catalogue.h"
#include "tests/support/private_desktop.h"
#include "tests/support/xdg_sandbox.h"

namespace {

using plimbo_test::CurrentSandbox;
using plimbo_test::PrivateDesktop;
using plimbo_test::WaitUntil;

constexpr int kLong =
    60000;  // a loaded machine under the sanitizers may be very slow; only failures wait this
const QString kFrogTitle = QStringLiteral("Plimbo 1.0");
const QPoint kOnTheJar(90, 200);  // a point of the frog's outline, in window coordinates

// What the settings file holds now, read afresh (the program writes it, not this process).
QVariant Stored(const QString& key) {
    QSettings file(CurrentSandbox().SettingsFile(), QSettings::IniFormat);
    return file.value(key);
}

class DesktopSession : public testing::Test {
protected:
    void SetUp() override {
        if (!desktop_.Running()) GTEST_SKIP() << "Xvfb or openbox is not available";
        // No network; the frog starts centred (nothing stored).
        ASSERT_TRUE(settings::WriteFlag(settings::kDontConnect2Net, true));
        ASSERT_TRUE(settings::WriteInt(settings::kLanguage, 2));  // English: the texts the test looks for
    }

    void TearDown() override {
        for (const auto& program : programs_) {
            if (program->state() == QProcess::NotRunning) continue;
            program->kill();
            program->waitForFinished(kLong);
        }
    }

    /// Starts the program on the desktop; it is killed at the end of the test if it still runs.
    QProcess* Start(const QString& path = QStringLiteral(PLIMBO_PROGRAM)) {
        auto* program = programs_.emplace_back(std::make_unique<QProcess>()).get();
        program->setProcessEnvironment(desktop_.Environment());
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(path, QStringList());
        EXPECT_TRUE(program->waitForStarted(kLong));
        return program;
    }

    /// The frog of a started program, once it stands still at its start position.
    unsigned long Frog() {
        const unsigned long frog = desktop_.FindWindow(kFrogTitle, kLong);
        EXPECT_NE(frog, 0u) << "no frog window";
        return frog;
    }

    /// Autostart ticked on the misc page: the menu's "Options..." (the city list is off without data), the
    /// third page, a click on the first box's text, OK (the places as the sheet lays them out in English).
    void TickAutostartAndOk(QPoint frogAt) {
        const QPoint start = frogAt;
        desktop_.Click(start + kOnTheJar, 3);
        const unsigned long menu = desktop_.FindPopup(kLong);
        ASSERT_NE(menu, 0u) << "no menu";
        desktop_.Click(desktop_.RootPosition(menu).value_or(QPoint()) + QPoint(60, 78));  // "Options..."

        const unsigned long sheet = desktop_.FindWindow(QStringLiteral("Options..."), kLong);
        ASSERT_NE(sheet, 0u);
        ASSERT_TRUE(WaitUntil([&] { return desktop_.FocusWindow() == sheet; }, kLong))
            << "the sheet has no focus";
        const QPoint corner = desktop_.RootPosition(sheet).value_or(QPoint());
        desktop_.Click(corner + QPoint(274, 23));  // the tab "Extended"
        // The page is in view once its first box shows no tick and its second (no automatic update, stored
        // on) one. Then the first box's text is clicked until the box shows its tick.
        const QRect autoStartBox(corner + QPoint(24, 49), QSize(9, 9)),
            noUpdateBox(corner + QPoint(24, 74), QSize(9, 9));
        const auto ticked = [&](const QRect& box) { return desktop_.DarkestIn(box) < 80; };
        ASSERT_TRUE(
            WaitUntil([&] { return desktop_.DarkestIn(autoStartBox) > 200 && ticked(noUpdateBox); }, kLong))
            << "the page \"Extended\" is not in view";
        int clicks = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (ticked(autoStartBox)) return true;
                if (clicks++ % 250 == 0) desktop_.Click(corner + QPoint(119, 53));  // every 5 s at most
                return false;
            },
            kLong))
            << "the autostart box shows no tick";
        desktop_.Click(corner + QPoint(112, 360));  // OK
        // Gone before anything else: the sheet lies over the frog.
        ASSERT_TRUE(
            WaitUntil([&] { return desktop_.FindWindow(QStringLiteral("Options..."), 0) == 0; }, kLong))
            << "the sheet stays open";
    }

    PrivateDesktop desktop_;
    std::vector<std::unique_ptr<QProcess>> programs_;
};

TEST_F(DesktopSession, DraggedThenTerminatedTheFrogStartsWhereItWasLeft) {
    QPoint left;
    {
        QProcess* program = Start();
        const unsigned long frog = Frog();
        ASSERT_NE(frog, 0u);
        const QPoint start = desktop_.RootPosition(frog).value_or(QPoint());
        ASSERT_TRUE(desktop_.Drag(frog, start + kOnTheJar, start + kOnTheJar + QPoint(-300, -150)))
            << "the window manager did not move the frog";
        left = desktop_.RootPosition(frog).value_or(QPoint());
        ASSERT_LT((left - (start + QPoint(-300, -150))).manhattanLength(), 20);
        program->terminate();  // SIGTERM, as at the end of a session
        ASSERT_TRUE(program->waitForFinished(kLong));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0);
    }
    EXPECT_TRUE(Stored("CQuendrikDlg/WndX").isValid());
    Start();
    const unsigned long frog = Frog();
    ASSERT_NE(frog, 0u);
    EXPECT_TRUE(WaitUntil([&] { return desktop_.RootPosition(frog) == left; }, kLong))
        << "at " << desktop_.RootPosition(frog).value_or(QPoint()).x() << ","
        << desktop_.RootPosition(frog).value_or(QPoint()).y() << ", left at " << left.x() << "," << left.y();
}

TEST_F(DesktopSession, WhenTheServerGoesAwayTheDraggedPositionAndTheAutostartChoiceAreKept) {
    QProcess* program = Start();
    const unsigned long frog = Frog();
    ASSERT_NE(frog, 0u);
    const QPoint start = desktop_.RootPosition(frog).value_or(QPoint());

    TickAutostartAndOk(start);
    const QString entry = CurrentSandbox().ConfigHome() + "/autostart/plimbo.desktop";
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(entry); }, kLong)) << "no autostart entry";
    EXPECT_TRUE(WaitUntil([] { return Stored("Config/RunOnStartup").toInt() == 1; }, kLong))
        << "RunOnStartup not stored when applied";

    ASSERT_TRUE(desktop_.Drag(frog, start + kOnTheJar, start + kOnTheJar + QPoint(200, -100)));
    const QPoint left = desktop_.RootPosition(frog).value_or(QPoint());
    // Stored once the moves stop, without any end of the program.
    const auto storedLeft = [&] {
        return Stored("CQuendrikDlg/WndX").toInt() == left.x() &&
               Stored("CQuendrikDlg/WndY").toInt() == left.y();
    };
    EXPECT_TRUE(WaitUntil(storedLeft, kLong))
        << "stored " << Stored("CQuendrikDlg/WndX").toInt() << "," << Stored("CQuendrikDlg/WndY").toInt()
        << ", left at " << left.x() << "," << left.y();

    desktop_.KillServer();
    ASSERT_TRUE(program->waitForFinished(kLong));
    EXPECT_TRUE(storedLeft());
    EXPECT_EQ(Stored("Config/RunOnStartup").toInt(), 1);
    EXPECT_TRUE(QFileInfo::exists(entry));
}

// A package upgrade replaces the program file while the frog runs (a new file renamed over the old one):
// the autostart entry the options then write names the program's path, not the kernel's "... (deleted)".
TEST_F(DesktopSession, AfterTheProgramFileWasReplacedTheAutostartEntryNamesItsPath) {
    const QString folder = CurrentSandbox().Root() + "/usr/bin";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString installed = folder + "/plimbo";
    ASSERT_TRUE(QFile::copy(QStringLiteral(PLIMBO_PROGRAM), installed));
    Start(installed);
    const unsigned long frog = Frog();
    ASSERT_NE(frog, 0u);
    ASSERT_TRUE(QFile::copy(QStringLiteral(PLIMBO_PROGRAM), installed + ".dpkg-new"));
    ASSERT_TRUE(std::rename(QFile::encodeName(installed + ".dpkg-new").constData(),
                            QFile::encodeName(installed).constData()) == 0);
    TickAutostartAndOk(desktop_.RootPosition(frog).value_or(QPoint()));
    const QString entry = CurrentSandbox().ConfigHome() + "/autostart/plimbo.desktop";
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(entry); }, kLong)) << "no autostart entry";
    const auto exec = platform::ReadDesktopEntryExec(entry);
    ASSERT_TRUE(exec.has_value());
    EXPECT_EQ(platform::SplitDesktopExec(exec->exec), QStringList{installed}) << exec->exec.toStdString();
}

TEST_F(DesktopSession, ASecondStartShowsItsBoxAboveTheFrogWithTheFocusAndAClickClosesIt) {
    QProcess* first = Start();
    const unsigned long frog = Frog();
    ASSERT_NE(frog, 0u);
    QProcess* second = Start();
    const unsigned long box = desktop_.FindWindow(QStringLiteral("Plimbo"), kLong);
    ASSERT_NE(box, 0u) << "no box";
    const auto above = [&] {
        const std::vector<unsigned long> order = desktop_.StackingOrder();
        const auto boxAt = std::find(order.begin(), order.end(), desktop_.TopLevelOf(box));
        const auto frogAt = std::find(order.begin(), order.end(), desktop_.TopLevelOf(frog));
        return boxAt != order.end() && frogAt != order.end() && boxAt > frogAt;
    };
    EXPECT_TRUE(WaitUntil(above, kLong)) << "the box lies below the frog";
    EXPECT_TRUE(WaitUntil([&] { return desktop_.FocusWindow() == box; }, kLong)) << "the box has no focus";
    // A click on its OK button (where the box lays it out for this text) ends the second start.
    desktop_.Click(desktop_.RootPosition(box).value_or(QPoint()) + QPoint(230, 48));
    ASSERT_TRUE(second->waitForFinished(kLong));
    EXPECT_EQ(first->state(), QProcess::Running);
}

}  // namespace
