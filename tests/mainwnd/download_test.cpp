// The get-new-data command end to end, against the real data server on 127.0.0.1: the address, the account,
// scene 36 meanwhile, the cached file written on success and kept on failure, the worker's error box, the
// automatic update, the city dialog after a Yes, closing the frog during a download.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "mainwnd/quendrik_dlg.h"
#include "platform/message_box.h"
#include "settings/settings_catalogue.h"
#include "tests/dataserver/server_process.h"
#include "tests/mainwnd/fake_art.h"
#include "tests/support/xdg_sandbox.h"

namespace {

using dataserver_test::ServerProcess;

// A server that accepts connections and never answers (a stalled data server).
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (client_ >= 0) ::close(client_);
        ::close(fd_);
    }
    int Port() const { return port_; }

    /// Whether a client has connected (it is then waiting for an answer that never comes).
    bool Connected() {
        if (client_ < 0) client_ = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK);
        return client_ >= 0;
    }
    /// Whether the connected client has closed its end.
    bool ClientGone() {
        char byte;
        return client_ >= 0 && ::recv(client_, &byte, 1, 0) == 0;
    }

private:
    int fd_ = -1;
    int client_ = -1;
    int port_ = 0;
};

class DownloadTest : public testing::Test {
protected:
    // Automatic fetching is switched off, so a test sees only the transfers it starts by command.
    // The tests of automatic updates switch it back on before they create the frog.
    void SetUp() override {
        mainwnd_test::InstallFakeArt();
        settings::WriteInt(settings::kLanguage, 1);
        settings::WriteFlag(settings::kDontConnect2Net, true);
    }
    void TearDown() override { platform::ClearResourcesForTesting(); }

    // Starts the data server with an account and points the frog at it.
    void StartServer(const char* account = "frog:jar 7") {
        // Port 0 lets the server choose a free port, so the base address is known only after the
        // start and the settings follow it. The password contains a space, which has to survive
        // the way through the settings and the login.
        ASSERT_TRUE(server_.Start({"--port", "0"}, {std::string("PLIMBO_DATASERVER_ACCOUNT=") + account}));
        settings::WriteText(settings::kServerBaseUrl, server_.BaseUrl());
        settings::WriteText(settings::kServerUserName, "frog");
        settings::WriteText(settings::kServerPassword, "jar 7");
    }

    // The short timeouts let a failing transfer finish well inside the 15 seconds of
    // WaitForTheEnd().
    static CQuendrikDlg::Options Options() {
        CQuendrikDlg::Options options;
        options.animation.timers = CAnimationSchedule::Timers::kManual;
        options.transferTimings.connectTimeout = std::chrono::milliseconds(2000);
        options.transferTimings.stallTimeout = std::chrono::milliseconds(2000);
        options.transferTimings.retryWait = std::chrono::milliseconds(10);
        return options;
    }

    static bool WaitForTheEnd(CQuendrikDlg& frog, int ms = 15000) {
        return QTest::qWaitFor([&] { return !frog.DataUpdate().m_bTransferRunning; }, ms);
    }

    static QString CacheFile(int language) {
        CCachedDataFile file;
        return QString::fromStdString(file.GetFileName(language));
    }
    /// The cached file's bytes as they are on disk (scrambled).
    static QByteArray CacheBytes(int language) {
        QFile f(CacheFile(language));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    /// Berlin in fog at 3 °C: data the frog had before a download that fails.
    static constexpr const char* kFoggyBerlin =
        "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@Nebel@ artID=@4@ t\xB0"
        "C=@3@ t\xB0"
        "F=@37@ "
        "vd=@01.01.2000@</Dedaro>\r\n";

    ServerProcess server_;
    // The frogs are local to the test bodies, so they are gone before the scripted boxes and the
    // server are destroyed.
    platform::ScriptedMessageBoxes boxes_;
};

TEST_F(DownloadTest, GetNewDataFetchesCachesAndShowsTheDefaultCity) {
    StartServer();
    CQuendrikDlg frog(nullptr, Options());
    EXPECT_FALSE(frog.m_bHaveData);
    frog.OnCommand(CQuendrikDlg::kCmdGetNewData);
    EXPECT_TRUE(frog.DataUpdate().m_bTransferRunning);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 36);
    frog.OnCommand(CQuendrikDlg::kCmdGetNewData);  // a second one while the first runs: nothing
    ASSERT_TRUE(WaitForTheEnd(frog));
    EXPECT_TRUE(frog.m_bHaveData);
    EXPECT_TRUE(boxes_.Shown().empty()) << boxes_.Texts()[0].toStdString();
    EXPECT_GT(frog.DataStore().GetCount(), 300);
    const int berlin = frog.DataStore().FindLocationId(182);
    ASSERT_GE(berlin, 0);
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), frog.DataStore().GetTemperature(berlin));
    EXPECT_NE(frog.Stage().CurrentSceneId(), 36);
    EXPECT_TRUE(QFileInfo::exists(CacheFile(1)));
    EXPECT_TRUE(frog.CachedFile().IsFresh());
    EXPECT_FALSE(frog.TransferRunning());
}

TEST_F(DownloadTest, EnglishAndPortugueseAskForTheEnglishFile) {
    // No server address has been set at this point, so the expected text also pins the default
    // one.
    for (int language : {2, 7}) {
        settings::WriteInt(settings::kLanguage, language);
        EXPECT_EQ(CQuendrikDlg::DataFileAddress(language), "http://127.0.0.1:8417/plimbo/plimbo_eng.txt");
    }
    // This base address has no final slash, and one must be inserted before the file name.
    settings::WriteText(settings::kServerBaseUrl, "http://weather.example/data");
    EXPECT_EQ(CQuendrikDlg::DataFileAddress(1), "http://weather.example/data/plimbo_deu.txt");
}

TEST_F(DownloadTest, AWrongAccountFailsWithTheErrorBoxAndKeepsTheCachedData) {
    StartServer("frog:another password");
    CCachedDataFile file;
    ASSERT_TRUE(file.WriteText(kFoggyBerlin, 1));
    const QByteArray before = CacheBytes(1);

    CQuendrikDlg frog(nullptr, Options());
    frog.OnCommand(CQuendrikDlg::kCmdGetNewData);
    ASSERT_TRUE(WaitForTheEnd(frog));
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text,
              QString::fromStdString("Error " + server_.BaseUrl() + "plimbo_deu.txt"));
    EXPECT_FALSE(boxes_.Shown()[0].text.contains("jar 7"));
    EXPECT_EQ(boxes_.Shown()[0].icon, platform::MessageIcon::Error);
    // The cached data came back on screen; the file is untouched.
    EXPECT_TRUE(frog.m_bHaveData);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 37);
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "3");
    QFile after(CacheFile(1));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(DownloadTest, AReplyWithoutRecordsFailsAndWritesNoCache) {
    const QString dir = plimbo_test::CurrentSandbox().Root() + "/served";
    // Writes a full set of served files first; the German one is then replaced by a page like
    // those a network login puts in place of the requested file.
    ASSERT_TRUE(ServerProcess::Run({"--write-sample", dir.toStdString()}).exitCode == 0);
    QFile portal(dir + "/plimbo_deu.txt");
    ASSERT_TRUE(portal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    portal.write("<html><body>Please log in to the hotel network</body></html>\n");
    // Closing flushes QFile's buffer, so the page is complete on disk before the server starts.
    portal.close();
    ASSERT_TRUE(server_.Start({"--port", "0", "--data-dir", dir.toStdString()}));
    settings::WriteText(settings::kServerBaseUrl, server_.BaseUrl());

    CQuendrikDlg frog(nullptr, Options());
    frog.OnCommand(CQuendrikDlg::kCmdGetNewData);
    ASSERT_TRUE(WaitForTheEnd(frog));
    EXPECT_EQ(boxes_.Count(), 1u);
    EXPECT_FALSE(frog.m_bHaveData);
    EXPECT_FALSE(QFileInfo::exists(CacheFile(1)));
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 35);
}

TEST_F(DownloadTest, TheAutomaticUpdateFetchesMissingDataByItself) {
    StartServer();
    settings::WriteFlag(settings::kDontConnect2Net, false);
    // Inside the fixture the plain name Options means its helper function, so the type needs the
    // class in front.
    CQuendrikDlg::Options options = Options();
    options.updateDelayMs = 20;
    CQuendrikDlg frog(nullptr, options);
    // No command is sent: the data can only come from the update that the 20 ms delay sets off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frog.m_bHaveData; }, 15000));
    EXPECT_FALSE(frog.UpdateTimer().isActive());
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(DownloadTest, AYesToTheCityQuestionOpensTheDialogWhenTheDataArrives) {
    StartServer();
    CQuendrikDlg frog(nullptr, Options());
    // Queued before the command, which asks its question while it runs.
    boxes_.QueueAnswer(platform::MessageAnswer::Yes);
    QString opened;
    // The test body is stuck in its wait while the modal dialog is open, so a timer has to note
    // the title and close the dialog. It polls because the moment the data arrives is not known.
    auto* closer = new QTimer(&frog);
    closer->setInterval(10);
    QObject::connect(closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            opened = modal->windowTitle();
            modal->close();
        }
    });
    closer->start();
    frog.OnCommand(CQuendrikDlg::kCmdCityWeather);
    ASSERT_TRUE(frog.m_bOpenCityAfterDownload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 15000));
    EXPECT_EQ(opened, QString::fromUtf8("Städtewetter..."));
    EXPECT_FALSE(frog.m_bOpenCityAfterDownload);
}

TEST_F(DownloadTest, TheTextIsCachedUnderTheLanguageItWasRequestedFor) {
    StartServer();
    CQuendrikDlg frog(nullptr, Options());
    frog.OnCommand(CQuendrikDlg::kCmdGetNewData);
    // The worker was started for language 1. Its text must go to that language's file, although
    // the setting says 3 by the time it arrives.
    settings::WriteInt(settings::kLanguage, 3);  // changed while the download runs
    ASSERT_TRUE(WaitForTheEnd(frog));
    EXPECT_TRUE(QFileInfo::exists(CacheFile(1)));
    EXPECT_FALSE(QFileInfo::exists(CacheFile(3)));
}

TEST_F(DownloadTest, ClosingDuringADownloadEndsAtOnceWithoutABoxOrACache) {
    SilentServer silent;
    settings::WriteText(settings::kServerBaseUrl,
                        "http://127.0.0.1:" + std::to_string(silent.Port()) + "/plimbo/");
    CQuendrikDlg::Options options = Options();
    options.transferTimings.stallTimeout = std::chrono::milliseconds(60000);
    auto frog = std::make_unique<CQuendrikDlg>(nullptr, options);
    frog->OnCommand(CQuendrikDlg::kCmdGetNewData);
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.Connected(); }, 30000)) << "the request is out";
    ASSERT_TRUE(frog->DataUpdate().m_bTransferRunning);
    QElapsedTimer clock;
    clock.start();
    frog->OnCommand(CQuendrikDlg::kCmdCancel);
    frog.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    // The worker lets go of its connection as it ends; a box it might still show would come by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.ClientGone(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_FALSE(QFileInfo::exists(CacheFile(1)));
}

TEST_F(DownloadTest, ABackgroundCheckFetchesStaleDataQuietlyAndReportsAFailureOnceADay) {
    // Port 1: nobody listens there, every check fails at once.
    settings::WriteText(settings::kServerBaseUrl, "http://127.0.0.1:1/plimbo/");
    settings::WriteFlag(settings::kDontConnect2Net, false);
    CQuendrikDlg::Options options = Options();
    options.updateDelayMs = 3600000;
    options.freshnessCheckPeriod = std::chrono::milliseconds(50);
    options.transferTimings.connectBackoff =
        std::chrono::milliseconds(5);  // before the refused connect's retry
    CQuendrikDlg frog(nullptr, options);
    int checks = 0;
    QObject::connect(&frog.DataUpdate(), &CDataUpdate::DownloadFinished, [&] { ++checks; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks >= 4; }, 30000)) << "several checks fail";
    EXPECT_EQ(boxes_.Count(), 1u);
    EXPECT_TRUE(boxes_.Shown()[0].text.startsWith("Error http://127.0.0.1:1/plimbo/"));
    // Once the checks stop, the fetching scene does not stay on screen.
    frog.FreshnessTimer().stop();
    ASSERT_TRUE(WaitForTheEnd(frog));
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 35);
}

// A data server that is not running (nothing listens on its port): the automatic update after the start
// fails with one error box, the cached data stays on screen and on disk, the hourly checks try again
// without another box, and the first check after the server has come up fetches the data.
TEST_F(DownloadTest, AServerThatIsNotRunningGivesOneBoxKeepsTheCacheAndIsTriedAgainHourly) {
    int port = 0;
    {
        SilentServer reserved;  // a free port; closed again, so that nothing listens there
        port = reserved.Port();
    }
    settings::WriteText(settings::kServerBaseUrl, "http://127.0.0.1:" + std::to_string(port) + "/plimbo/");
    settings::WriteFlag(settings::kDontConnect2Net, false);
    CCachedDataFile file;
    ASSERT_TRUE(file.WriteText(kFoggyBerlin, 1));
    // Written yesterday: the frog fetches at the start and at every check.
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    {
        QFile stale(CacheFile(1));
        ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stale.setFileTime(yesterday, QFileDevice::FileModificationTime));
    }
    const QByteArray before = CacheBytes(1);

    CQuendrikDlg::Options options = Options();
    options.updateDelayMs = 20;
    options.freshnessCheckPeriod = std::chrono::milliseconds(50);
    options.transferTimings.connectBackoff =
        std::chrono::milliseconds(5);  // before the refused connect's retry
    CQuendrikDlg frog(nullptr, options);
    ASSERT_TRUE(frog.m_bHaveData);
    int attempts = 0;
    QObject::connect(&frog.DataUpdate(), &CDataUpdate::DownloadFinished, [&] { ++attempts; });
    // The update after the start and several hourly checks fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return attempts >= 3; }, 30000)) << attempts << " attempts";
    ASSERT_TRUE(WaitForTheEnd(frog, 30000));
    EXPECT_EQ(boxes_.Count(), 1u);
    EXPECT_TRUE(boxes_.Shown()[0].text.startsWith(QString("Error http://127.0.0.1:%1/plimbo/").arg(port)));
    EXPECT_TRUE(frog.m_bHaveData);
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "3");
    {
        QFile after(CacheFile(1));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
    }

    // The server comes up on its port: the next check fetches, still without a box.
    ASSERT_TRUE(server_.Start({"--port", std::to_string(port), "--source", "sample"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return frog.CachedFile().IsFresh() && !frog.DataUpdate().m_bTransferRunning; }, 30000));
    EXPECT_TRUE(frog.m_bHaveData);
    EXPECT_GT(frog.DataStore().GetCount(), 300);
    EXPECT_EQ(boxes_.Count(), 1u);
}

}  // namespace
