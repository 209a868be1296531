// The data update on its own, with the scripted HTTP client in place of a data server: what it asks for,
// what it hands the window and in which order, the cached file, its two timers, and the faults of the
// background check.
#include "mainwnd/data_update.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "mainwnd/quendrik_dlg.h"
#include "options/divereses_prop_page.h"
#include "options/optionen_prop_sheet.h"
#include "platform/message_box.h"
#include "popup/data_popup.h"
#include "settings/auto_start.h"
#include "settings/settings_catalogue.h"
#include "tests/mainwnd/fake_art.h"
#include "tests/mainwnd/when_modal.h"
#include "tests/transfer/support/fake_http_client.h"

namespace {

using plimbo_test::FakeHttpClient;
using plimbo_test::FakeReply;
using namespace platform::http_error;

// One record of Berlin; the text as the server sends it (LF) and as the job delivers it (CR LF).
const char kServed[] =
    "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@sonnig@ artID=@1@ t\xB0"
    "C=@21@ t\xB0"
    "F=@70@ "
    "vd=@17.08.2000@</Dedaro>\n";
std::string Delivered() {
    std::string text = kServed;
    text.insert(text.size() - 1, "\r");
    return text;
}
const char kOldCache[] =
    "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@Nebel@ artID=@4@ t\xB0"
    "C=@3@ t\xB0"
    "F=@37@ "
    "vd=@01.01.2000@</Dedaro>\r\n";

FakeReply Ok(std::string body = kServed, std::string contentType = "text/plain") {
    FakeReply reply;
    reply.chunks = {std::move(body)};
    reply.contentType = std::move(contentType);
    return reply;
}

// What the signals said, in order.
struct Event {
    std::string what;  // "started", "ended", "finished", "due"
    bool quiet = false;
    bool failed = false;
    std::string text;
    bool operator==(const Event&) const = default;
};

class DataUpdateTest : public testing::Test {
protected:
    void SetUp() override {
        settings::WriteInt(settings::kLanguage, 1);
        settings::WriteFlag(settings::kDontConnect2Net, true);
        settings::WriteText(settings::kServerBaseUrl, "http://127.0.0.1:8417/plimbo/");
    }

    CDataUpdate::Options Fast() {
        CDataUpdate::Options options;
        options.httpClient = &client_;
        options.transferTimings.connectTimeout = std::chrono::milliseconds(200);
        options.transferTimings.stallTimeout = std::chrono::milliseconds(300);
        options.transferTimings.wait = [](std::chrono::milliseconds) {};  // the retry comes at once
        return options;
    }

    /// A data update that records its signals in events_.
    std::unique_ptr<CDataUpdate> Make(CDataUpdate::Options options) {
        auto update = std::make_unique<CDataUpdate>(nullptr, std::move(options));
        QObject::connect(update.get(), &CDataUpdate::DownloadStarted, [this](bool quiet) {
            events_.push_back({"started", quiet, false, {}});
        });
        QObject::connect(update.get(), &CDataUpdate::DownloadEnded,
                         [this](const std::string& text, bool failed, bool quiet) {
                             events_.push_back({"ended", quiet, failed, text});
                         });
        QObject::connect(update.get(), &CDataUpdate::DownloadFinished, [this](bool failed, bool quiet) {
            events_.push_back({"finished", quiet, failed, {}});
        });
        QObject::connect(update.get(), &CDataUpdate::UpdateDue, [this] {
            events_.push_back({"due", false, false, {}});
        });
        return update;
    }
    std::unique_ptr<CDataUpdate> Make() { return Make(Fast()); }

    bool WaitForFinished(size_t count = 1) {
        return QTest::qWaitFor(
            [&] {
                return size_t(std::count_if(events_.begin(), events_.end(),
                                            [](const Event& e) { return e.what == "finished"; })) >= count;
            },
            30000);
    }

    static std::string CacheContent(int language = 1) {
        CCachedDataFile file;
        file.SetLanguage(language);
        return file.Exists() ? file.ReadText() : std::string("(none)");
    }

    FakeHttpClient client_;
    platform::ScriptedMessageBoxes boxes_;
    std::vector<Event> events_;
};

TEST_F(DataUpdateTest, ADownloadHandsTheTextToTheWindowThenCachesIt) {
    settings::WriteText(settings::kServerUserName, "frog");
    settings::WriteText(settings::kServerPassword, "jar 7");
    client_.Queue(Ok());
    auto update = Make();
    std::string cachedWhenEnded;
    QObject::connect(update.get(), &CDataUpdate::DownloadEnded, [&] { cachedWhenEnded = CacheContent(); });
    ASSERT_TRUE(update->StartDownload());
    EXPECT_TRUE(update->m_bTransferRunning);
    EXPECT_FALSE(update->StartDownload()) << "a second one while the first runs";
    ASSERT_TRUE(WaitForFinished());
    const std::vector<Event> expected = {
        {"started", false, false, {}}, {"ended", false, false, Delivered()}, {"finished", false, false, {}}};
    EXPECT_EQ(events_, expected);
    EXPECT_EQ(cachedWhenEnded, "(none)") << "the window has the text before the cache";
    EXPECT_EQ(CacheContent(), Delivered());
    EXPECT_FALSE(update->m_bTransferRunning);
    EXPECT_FALSE(update->TransferRunning());
    EXPECT_TRUE(boxes_.Shown().empty());

    const auto sessions = client_.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_EQ(sessions[0].connections.size(), 1u);
    EXPECT_EQ(sessions[0].connections[0].server, "127.0.0.1");
    EXPECT_EQ(sessions[0].connections[0].port, 8417);
    EXPECT_EQ(sessions[0].connections[0].objects, std::vector<std::string>{"/plimbo/plimbo_deu.txt"});
    EXPECT_EQ(sessions[0].connections[0].serverAccount, (plimbo_test::FakeAccount{"frog", "jar 7"}));
}

TEST_F(DataUpdateTest, AFailedDownloadKeepsTheCacheAndTheWorkerSaysSo) {
    CCachedDataFile file;
    ASSERT_TRUE(file.WriteText(kOldCache, 1));
    FakeReply notFound = Ok();
    notFound.status = 404;
    FakeReply noRecords = Ok("<html>Please log in to the hotel network</html>\n", "text/html");
    for (const FakeReply& reply : {notFound, noRecords}) {
        events_.clear();
        boxes_.Clear();
        client_.Queue(reply);
        auto update = Make();
        ASSERT_TRUE(update->StartDownload());
        ASSERT_TRUE(WaitForFinished());
        ASSERT_EQ(events_.size(), 3u);
        EXPECT_TRUE(events_[1].failed);
        EXPECT_FALSE(events_[1].quiet);
        EXPECT_TRUE(events_[2].failed);
        EXPECT_EQ(CacheContent(), kOldCache);
        EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Error http://127.0.0.1:8417/plimbo/plimbo_deu.txt"});
    }
}

TEST_F(DataUpdateTest, TheTimersStartOnlyWithAutomaticUpdateAndTheUpdateTimerRunsOnce) {
    auto off = Make();
    off->StartTimers();
    EXPECT_FALSE(off->UpdateTimer().isActive());
    EXPECT_FALSE(off->FreshnessTimer().isActive());

    settings::WriteFlag(settings::kDontConnect2Net, false);
    CDataUpdate::Options options = Fast();
    options.updateDelayMs = 10;
    options.freshnessCheckPeriod = std::chrono::hours(1);
    auto on = Make(options);
    on->StartTimers();
    EXPECT_TRUE(on->UpdateTimer().isActive());
    EXPECT_TRUE(on->UpdateTimer().isSingleShot());
    EXPECT_EQ(on->FreshnessTimer().interval(), 3600000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events_.empty(); }, 30000));
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].what, "due");
    EXPECT_FALSE(on->UpdateTimer().isActive());
    EXPECT_FALSE(on->m_bTransferRunning) << "the window decides whether to fetch";
}

TEST_F(DataUpdateTest, TheEndOfADownloadStopsThePendingAutomaticUpdate) {
    settings::WriteFlag(settings::kDontConnect2Net, false);
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        events_.clear();
        FakeReply reply = Ok();
        if (failing) reply.status = 500;
        client_.Queue(reply);
        CDataUpdate::Options options = Fast();
        options.updateDelayMs = 3600000;
        auto update = Make(options);
        update->StartTimers();
        ASSERT_TRUE(update->StartDownload());
        ASSERT_TRUE(WaitForFinished());
        EXPECT_FALSE(update->UpdateTimer().isActive());
        EXPECT_TRUE(update->FreshnessTimer().isActive()) << "the hourly check goes on";
    }
}

TEST_F(DataUpdateTest, StoppingARunningDownloadEndsItWithoutASignal) {
    FakeReply stalled = Ok();
    stalled.blockUntilAbort = true;
    client_.Queue(stalled);
    auto update = Make();
    ASSERT_TRUE(update->StartDownload());
    update->StopTransfer();
    EXPECT_FALSE(update->m_bTransferRunning);
    EXPECT_FALSE(update->TransferRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return client_.OpenHandles() == 0; }, 30000));
    QCoreApplication::processEvents();
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].what, "started");
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(CacheContent(), "(none)");
}

// --- the background check ---

class BackgroundCheckTest : public DataUpdateTest {
protected:
    void SetUp() override {
        DataUpdateTest::SetUp();
        settings::WriteFlag(settings::kDontConnect2Net, false);
    }
    CDataUpdate::Options Checking() {
        CDataUpdate::Options options = Fast();
        options.updateDelayMs = 3600000;
        options.freshnessCheckPeriod = std::chrono::milliseconds(20);
        return options;
    }
    static void WriteStaleCache() {
        CCachedDataFile file;
        ASSERT_TRUE(file.WriteText(kOldCache, 1));
        // Written yesterday, as far as the freshness rule sees it.
        QFile handle(QString::fromStdString(file.GetFileName(1)));
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            handle.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
};

TEST_F(BackgroundCheckTest, FetchesStaleDataQuietly) {
    WriteStaleCache();
    client_.Queue(Ok());
    auto update = Make(Checking());
    update->StartTimers();
    ASSERT_TRUE(WaitForFinished());
    update->FreshnessTimer().stop();
    ASSERT_GE(events_.size(), 3u);
    const std::vector<Event> first(events_.begin(), events_.begin() + 3);
    const std::vector<Event> expected = {
        {"started", true, false, {}}, {"ended", true, false, Delivered()}, {"finished", true, false, {}}};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(CacheContent(), Delivered());
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(BackgroundCheckTest, FreshDataOrAutomaticUpdateOffFetchNothing) {
    CCachedDataFile file;
    ASSERT_TRUE(file.WriteText(kOldCache, 1));  // written now: fresh
    auto update = Make(Checking());
    update->StartTimers();
    int count = 0;  // the checks run every 20 ms: wait for several of them
    QObject::connect(&update->FreshnessTimer(), &QTimer::timeout, [&] { ++count; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return count >= 3; }, 30000));
    EXPECT_TRUE(client_.Sessions().empty());

    WriteStaleCache();
    settings::WriteFlag(settings::kDontConnect2Net, true);  // set elsewhere; the check reads it each time
    count = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return count >= 3; }, 30000));
    EXPECT_TRUE(client_.Sessions().empty());
    EXPECT_TRUE(events_.empty());
}

// Every way a check can fail: no worker box, the cached file untouched, one box for the day.
TEST_F(BackgroundCheckTest, ItsFaultsShowOneBoxADayAndKeepTheCache) {
    FakeReply refused;
    refused.sendError = kCannotConnect;
    FakeReply timedOut;
    timedOut.sendError = kTimeout;  // the retry (on a fresh session) finds nothing either
    FakeReply notFound = Ok();
    notFound.status = 404;
    FakeReply binary = Ok(kServed, "application/octet-stream");
    FakeReply reset = Ok();
    reset.readError = kConnectionReset;
    FakeReply tooLarge = Ok();
    tooLarge.readError = kNotEnoughMemory;
    FakeReply portal = Ok("<html>Please log in</html>\n", "text/html");
    FakeReply noSession;  // stands for the client refusing sessions, below
    const struct {
        const char* name;
        FakeReply reply;
        bool refuseSessions;
    } cases[] = {
        {"refused", refused, false},
        {"timed out", timedOut, false},
        {"404", notFound, false},
        {"not text", binary, false},
        {"reset while reading", reset, false},
        {"over the limit", tooLarge, false},
        {"no records", portal, false},
        {"no session", noSession, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpClient client;
        if (c.refuseSessions) client.RefuseSessions(kInternalError);
        client.Queue(c.reply);
        events_.clear();
        boxes_.Clear();
        WriteStaleCache();
        CDataUpdate::Options options = Checking();
        options.httpClient = &client;
        auto update = Make(options);
        update->StartTimers();
        ASSERT_TRUE(WaitForFinished(3)) << "three checks in a row fail";
        update->FreshnessTimer().stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !update->m_bTransferRunning; }, 30000));
        for (const Event& e : events_) {
            EXPECT_TRUE(e.quiet) << e.what;
            if (e.what != "started") {
                EXPECT_TRUE(e.failed) << e.what;
            }
        }
        EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Error http://127.0.0.1:8417/plimbo/plimbo_deu.txt"});
        EXPECT_EQ(boxes_.Shown()[0].icon, platform::MessageIcon::Error);
        EXPECT_EQ(CacheContent(), kOldCache);
    }
}

// --- the frog window during a data update ---

class FrogDuringUpdateTest : public DataUpdateTest {
protected:
    void SetUp() override {
        DataUpdateTest::SetUp();
        mainwnd_test::InstallFakeArt();
    }
    void TearDown() override { platform::ClearResourcesForTesting(); }

    CQuendrikDlg::Options FrogOptions() {
        CQuendrikDlg::Options options;
        options.animation.timers = CAnimationSchedule::Timers::kManual;
        options.transferTimings = Fast().transferTimings;
        options.httpClient = &client_;
        return options;
    }
    static bool WaitForTheEnd(CQuendrikDlg& frog) {
        return QTest::qWaitFor([&] { return !frog.DataUpdate().m_bTransferRunning; }, 30000);
    }
    static bool CityItemEnabled(CQuendrikDlg& frog) {
        return frog.CreateContextMenu()->actions()[3]->isEnabled();
    }

    /// Records the title of every modal dialog that opens, and closes it.
    void WatchForModalDialogs(QObject* owner) {
        auto* closer = new QTimer(owner);
        closer->setInterval(10);
        QObject::connect(closer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                opened_.push_back(modal->windowTitle());
                modal->close();
            }
        });
        closer->start();
    }

    std::vector<QString> opened_;
};

TEST_F(FrogDuringUpdateTest, ABackgroundCheckKeepsTheDataOnScreenAndInUseUntilTheNewDataArrives) {
    CCachedDataFile file;
    ASSERT_TRUE(file.WriteText(kOldCache, 1));
    CQuendrikDlg frog(nullptr, FrogOptions());
    frog.show();
    ASSERT_TRUE(frog.m_bHaveData);
    const int fogScene = frog.Stage().CurrentSceneId();
    ASSERT_EQ(frog.Stage().Thermometer().ValueText(), "3");

    std::promise<void> release;
    FakeReply held = Ok();
    held.blockIgnoringAbort = release.get_future().share();
    client_.Queue(held);
    frog.StartDownload(true);
    ASSERT_TRUE(frog.DataUpdate().m_bTransferRunning);
    // While it runs: the same scene and thermometer, the popup on hover, the city item and command.
    EXPECT_TRUE(frog.m_bHaveData);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), fogScene);
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "3");
    EXPECT_TRUE(CityItemEnabled(frog));
    frog.OnMouseMove(QPoint(90, 150));
    EXPECT_TRUE(frog.Popup()->isVisible());
    frog.OnMouseMove(QPoint(90, 290));
    WatchForModalDialogs(&frog);
    frog.OnCommand(CQuendrikDlg::kCmdCityWeather);
    EXPECT_EQ(opened_, std::vector<QString>{QString::fromUtf8("Städtewetter...")});
    EXPECT_TRUE(boxes_.Shown().empty()) << "no \"fetching data\" box";

    release.set_value();
    ASSERT_TRUE(WaitForTheEnd(frog));
    EXPECT_TRUE(frog.m_bHaveData);
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "21");
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 25);  // sun
    EXPECT_EQ(CacheContent(), Delivered());
}

TEST_F(FrogDuringUpdateTest, AFailedBackgroundCheckLeavesTheDataAsItWas) {
    CCachedDataFile file;
    ASSERT_TRUE(file.WriteText(kOldCache, 1));
    CQuendrikDlg frog(nullptr, FrogOptions());
    ASSERT_TRUE(frog.m_bHaveData);
    const int fogScene = frog.Stage().CurrentSceneId();
    // The temporary folder was cleaned meanwhile: only the window still holds the data.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file.GetFileName(1))));
    FakeReply notFound = Ok();
    notFound.status = 404;
    client_.Queue(notFound);
    frog.StartDownload(true);
    ASSERT_TRUE(WaitForTheEnd(frog));
    EXPECT_TRUE(frog.m_bHaveData);
    EXPECT_EQ(frog.DataStore().GetCount(), 1);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), fogScene);
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "3");
    EXPECT_TRUE(CityItemEnabled(frog));
    EXPECT_EQ(boxes_.Count(), 1u) << "the day's one box";
}

TEST_F(FrogDuringUpdateTest, TheCityDialogNeverOpensByItself) {
    CQuendrikDlg frog(nullptr, FrogOptions());
    WatchForModalDialogs(&frog);

    // A Yes, then the user's download fails: the Yes is spent.
    FakeReply notFound = Ok();
    notFound.status = 404;
    client_.Queue(notFound);
    boxes_.QueueAnswer(platform::MessageAnswer::Yes);
    frog.OnCommand(CQuendrikDlg::kCmdCityWeather);
    ASSERT_TRUE(frog.m_bOpenCityAfterDownload);
    ASSERT_TRUE(WaitForTheEnd(frog));
    EXPECT_FALSE(frog.m_bOpenCityAfterDownload);
    EXPECT_FALSE(frog.m_bHaveData);

    // The next background check brings data: no dialog.
    client_.Queue(Ok());
    events_.clear();
    QObject::connect(&frog.DataUpdate(), &CDataUpdate::DownloadFinished, [this] {
        events_.push_back({"finished", false, false, {}});
    });
    frog.StartDownload(true);
    ASSERT_TRUE(WaitForFinished());
    EXPECT_TRUE(frog.m_bHaveData);

    // Nor for a background check while the flag is somehow set.
    frog.m_bOpenCityAfterDownload = true;
    client_.Queue(Ok());
    frog.StartDownload(true);
    ASSERT_TRUE(WaitForFinished(2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened_.empty()) << opened_[0].toStdString();

    // The user's own download after a Yes still opens it.
    frog.m_bOpenCityAfterDownload = true;
    client_.Queue(Ok());
    frog.StartDownload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened_.empty(); }, 30000));
    EXPECT_EQ(opened_, std::vector<QString>{QString::fromUtf8("Städtewetter...")});
    EXPECT_FALSE(frog.m_bOpenCityAfterDownload);
}

using mainwnd_test::WhenTheSheetOpens;

TEST_F(FrogDuringUpdateTest, TurningAutomaticUpdateOnOrOffStartsOrStopsTheHourlyCheckAtOnce) {
    CAutoStart autoStart;
    autoStart.ReadRunOnStartup();
    CQuendrikDlg frog(&autoStart, FrogOptions());
    ASSERT_FALSE(frog.FreshnessTimer().isActive());
    const auto toggle = [](COptionenPropSheet& sheet) {
        sheet.Tabs()->setCurrentIndex(2);
        sheet.MiscPage()->findChild<QCheckBox*>(QStringLiteral("1015"))->click();
    };
    WhenTheSheetOpens(toggle);
    frog.OnCommand(CQuendrikDlg::kCmdOptions);
    ASSERT_FALSE(settings::ReadFlag(settings::kDontConnect2Net));
    EXPECT_TRUE(frog.FreshnessTimer().isActive()) << "on: the hourly check runs";
    EXPECT_EQ(frog.FreshnessTimer().interval(), 3600000);

    WhenTheSheetOpens(toggle);
    frog.OnCommand(CQuendrikDlg::kCmdOptions);
    ASSERT_TRUE(settings::ReadFlag(settings::kDontConnect2Net));
    EXPECT_FALSE(frog.FreshnessTimer().isActive()) << "off: it stops";
    EXPECT_FALSE(frog.UpdateTimer().isActive());

    // Apply, with the sheet still open, does it too.
    bool runningAfterApply = false;
    WhenTheSheetOpens([&](COptionenPropSheet& sheet) {
        toggle(sheet);
        sheet.ApplyButton()->click();
        runningAfterApply = frog.FreshnessTimer().isActive();
    });
    frog.OnCommand(CQuendrikDlg::kCmdOptions);
    EXPECT_TRUE(runningAfterApply);
}

TEST_F(DataUpdateTest, ApplyAutomaticUpdateFollowsTheSetting) {
    auto update = Make();
    update->StartTimers();
    EXPECT_FALSE(update->FreshnessTimer().isActive());
    settings::WriteFlag(settings::kDontConnect2Net, false);
    update->ApplyAutomaticUpdate();
    EXPECT_TRUE(update->FreshnessTimer().isActive());
    EXPECT_FALSE(update->UpdateTimer().isActive()) << "the update after start-up is not made up for";
    settings::WriteFlag(settings::kDontConnect2Net, true);
    update->UpdateTimer().start(30000);  // as in the first 30 s of a frog started with automatic update on
    update->ApplyAutomaticUpdate();
    EXPECT_FALSE(update->FreshnessTimer().isActive());
    EXPECT_FALSE(update->UpdateTimer().isActive());
}

TEST_F(DataUpdateTest, ADownloadMayDeliverNoMoreThanTheCachedFileReads) {
    CDataUpdate::Options options = Fast();
    options.transferTimings.maxBodySize = UINT32_MAX;
    client_.Queue(Ok());
    auto update = Make(options);
    ASSERT_TRUE(update->StartDownload());
    ASSERT_TRUE(WaitForFinished());
    const auto sessions = client_.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].options.at(platform::HttpOption::kMaxBodySize), CCachedDataFile::kMaxFileSize);
}

}  // namespace
