#include "mainwnd/quendrik_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <ctime>

#include "mainwnd/bitmap_button.h"
#include "platform/message_box.h"
#include "popup/data_popup.h"
#include "settings/settings_catalogue.h"
#include "tests/mainwnd/fake_art.h"

namespace {

// A data text of three cities: Berlin (sun, the default city), Wien (rain), Oslo (snow).
std::string ThreeCities() {
    return "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@sonnig@ artID=@1@ t\xB0"
           "C=@21@ t\xB0"
           "F=@70@ "
           "vd=@17.08.2000@</Dedaro>\r\n"
           "<Dedaro ortID=@233@ ort=@Wien@ land=@\x85sterreich@ art=@Regen@ artID=@9@ t\xB0"
           "C=@14@ t\xB0"
           "F=@57@ "
           "vd=@17.08.2000@</Dedaro>\r\n"
           "<Dedaro ortID=@300@ ort=@Oslo@ land=@Norwegen@ art=@Schnee@ artID=@5@ t\xB0"
           "C=@-3@ t\xB0"
           "F=@27@ "
           "vd=@17.08.2000@</Dedaro>\r\n";
}

// Prepares the fake pictures and German texts. Tests build their own window, so each can still
// change settings or write the cache before the constructor reads them.
class FrogWindowTest : public testing::Test {
protected:
    void SetUp() override {
        mainwnd_test::InstallFakeArt();
        settings::WriteInt(settings::kLanguage, 1);
    }
    void TearDown() override { platform::ClearResourcesForTesting(); }

    static CQuendrikDlg::Options FastOptions() {
        CQuendrikDlg::Options options;
        // The update is due after 30 seconds, far longer than a test runs, so the timer can be
        // inspected without a download starting.
        options.updateDelayMs = 30000;
        options.animation.timers = CAnimationSchedule::Timers::kManual;
        return options;
    }

    // Writes today's (or an older) cached file of the current language.
    static void WriteCache(const std::string& text, int language = 1) {
        // The helper returns void because ASSERT_TRUE leaves the function it stands in. A failed
        // write therefore ends only this helper; the calling test goes on, marked as failed.
        CCachedDataFile file;
        ASSERT_TRUE(file.WriteText(text, language));
    }

    // Records each box instead of showing it. A question without a queued answer is answered No.
    platform::ScriptedMessageBoxes boxes_;
};

// With no file the window counts its data as stale and shows scene 35, the one for no weather. The
// update is only planned: the timer runs with the delay from the options and the user is not asked
// anything.
TEST_F(FrogWindowTest, WithoutCachedDataShowsNoWeatherAndPlansTheUpdate) {
    CQuendrikDlg frog(nullptr, FastOptions());
    EXPECT_FALSE(frog.m_bHaveData);
    EXPECT_TRUE(frog.m_bStaleAtStart);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 35);
    EXPECT_TRUE(frog.UpdateTimer().isActive());
    EXPECT_EQ(frog.UpdateTimer().interval(), 30000);
    EXPECT_EQ(frog.size(), QSize(186, 333));
    EXPECT_EQ(frog.windowTitle(), "Plimbo 1.0");
    EXPECT_TRUE(frog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(frog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(FrogWindowTest, AutomaticUpdateOffStartsNoTimer) {
    // Has to be written before the window is built, since the constructor decides whether the
    // timer starts.
    settings::WriteFlag(settings::kDontConnect2Net, true);
    CQuendrikDlg frog(nullptr, FastOptions());
    EXPECT_FALSE(frog.UpdateTimer().isActive());
}

// No default city is written here, so this also fixes that city 182 is the one used when the
// setting is absent.
TEST_F(FrogWindowTest, FreshCachedDataShowsTheDefaultCity) {
    WriteCache(ThreeCities());
    CQuendrikDlg frog(nullptr, FastOptions());
    EXPECT_TRUE(frog.m_bHaveData);
    EXPECT_FALSE(frog.m_bStaleAtStart);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 25);  // sun
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "21");
    EXPECT_EQ(frog.Popup()->Overlay().Line(0), "Berlin");
    EXPECT_EQ(frog.Popup()->Overlay().Line(2), "sonnig 21 °C");
    EXPECT_EQ(frog.Popup()->WeatherType(), 1);
}

// A preview changes the scene and the thermometer, from 25 and 21 to 1 and 14, but leaves the
// popup on the default city.
TEST_F(FrogWindowTest, ShowCityPreviewsAnotherCityWhileThePopupKeepsTheDefault) {
    WriteCache(ThreeCities());
    CQuendrikDlg frog(nullptr, FastOptions());
    frog.OnShowCity(233);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 1);  // rain
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "14");
    EXPECT_EQ(frog.Popup()->Overlay().Line(0), "Berlin");

    // A city that is not in the data: no weather, thermometer unchanged.
    frog.OnShowCity(999);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 35);
    // The 14 is left over from Wien, the city shown before; an unknown city does not bring back
    // Berlin's 21.
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "14");
}

TEST_F(FrogWindowTest, ThePopupPaintsTheRecordItWasLastGiven) {
    WriteCache(ThreeCities());
    CQuendrikDlg frog(nullptr, FastOptions());
    CDataPopup& popup = *frog.Popup();
    const auto rendered = [&popup] {
        QImage image(CDataPopup::kSize, QImage::Format_RGB32);
        QPainter painter(&image);
        popup.Render(painter);
        return image;
    };
    const QImage berlin = popup.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(berlin, rendered());
    EXPECT_EQ(popup.grab().toImage().convertToFormat(QImage::Format_RGB32), berlin)
        << "painted again: the same";

    settings::WriteInt(settings::kDefaultCity, 233);
    popup.ShowDefaultRecord(&frog.DataStore());
    const QImage wien = popup.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(wien, berlin);
    EXPECT_EQ(wien, rendered());
}

// Having data and having a city to show are separate: with -1 the file is loaded and m_bHaveData
// is true, yet the scene is the one for no weather and the popup shows the word "Ort" in place of
// a city name.
TEST_F(FrogWindowTest, DefaultCityNoneShowsNoWeather) {
    settings::WriteInt(settings::kDefaultCity, -1);
    WriteCache(ThreeCities());
    CQuendrikDlg frog(nullptr, FastOptions());
    EXPECT_TRUE(frog.m_bHaveData);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 35);
    EXPECT_EQ(frog.Popup()->Overlay().Line(0), "Ort");
}

TEST_F(FrogWindowTest, ContextMenuHasItsNineItemsInTheCurrentLanguage) {
    settings::WriteInt(settings::kLanguage, 2);
    CQuendrikDlg frog(nullptr, FastOptions());
    auto menu = frog.CreateContextMenu();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 9);
    const char* texts[] = {"Exit",
                           "",
                           "Get new data",
                           "City Weather...",
                           "Options...",
                           "Always in the foreground",
                           "Plimbo on the web",
                           "",
                           "About Plimbo..."};
    const int commands[] = {57665, 0, 1000, 1007, 1019, 125, 1021, 0, 57664};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), texts[i][0] == '\0') << i;
        if (actions[i]->isSeparator()) continue;
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(texts[i]));
        EXPECT_EQ(actions[i]->data().toInt(), commands[i]);
    }
    EXPECT_FALSE(actions[3]->isEnabled());  // no data: city weather greyed
    EXPECT_TRUE(actions[5]->isChecked());   // always on top
}

// Each command flips the member and stores it as 0 or 1. The menu is created anew for the check,
// so it shows the state at the time of the call.
TEST_F(FrogWindowTest, AlwaysOnTopTwiceReturnsToTheFirstState) {
    CQuendrikDlg frog(nullptr, FastOptions());
    frog.OnCommand(CQuendrikDlg::kCmdTopMost);
    EXPECT_FALSE(frog.m_bTopMost);
    EXPECT_EQ(settings::ReadInt(settings::kTopMost), 0);
    EXPECT_FALSE(frog.CreateContextMenu()->actions()[5]->isChecked());
    frog.OnCommand(CQuendrikDlg::kCmdTopMost);
    EXPECT_TRUE(frog.m_bTopMost);
    EXPECT_EQ(settings::ReadInt(settings::kTopMost), 1);
}

// Each key gets its own window because the first one closes it. The keys differ in the dialog
// result, but both paths store the position.
TEST_F(FrogWindowTest, EscapeAndReturnCloseAndStoreThePosition) {
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        CQuendrikDlg frog(nullptr, FastOptions());
        frog.show();
        frog.move(123, 45);
        QTest::keyClick(&frog, static_cast<Qt::Key>(key));
        EXPECT_FALSE(frog.isVisible());
        EXPECT_EQ(frog.result(), key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
        // Compared with the actual frame position, not with 123 and 45, because a window manager
        // may place the window elsewhere.
        EXPECT_EQ(settings::ReadInt(settings::kWndX), frog.frameGeometry().x());
        EXPECT_EQ(settings::ReadInt(settings::kWndY), frog.frameGeometry().y());
    }
}

// Row 150 is inside the outline and above the strip; row 290 lies in the strip and row 5 above the
// outline. Moving off the frog hides the popup again.
TEST_F(FrogWindowTest, HoverOverTheFrogShowsThePopupOnlyWithDataAndWhenAllowed) {
    WriteCache(ThreeCities());
    CQuendrikDlg frog(nullptr, FastOptions());
    frog.show();
    frog.OnMouseMove(QPoint(90, 150));
    EXPECT_TRUE(frog.m_bHoverInside);
    EXPECT_TRUE(frog.Popup()->isVisible());
    frog.OnMouseMove(QPoint(90, 290));  // the bottom strip is never the frog
    EXPECT_FALSE(frog.m_bHoverInside);
    EXPECT_FALSE(frog.Popup()->isVisible());
    frog.OnMouseMove(QPoint(90, 5));  // outside the outline
    EXPECT_FALSE(frog.Popup()->isVisible());

    // The flag is inverted: true suppresses the popup. Hovering is still tracked, so
    // m_bHoverInside becomes true while the popup stays hidden.
    settings::WriteFlag(settings::kShowPopup, true);  // "do not show"
    frog.OnMouseMove(QPoint(90, 150));
    EXPECT_TRUE(frog.m_bHoverInside);
    EXPECT_FALSE(frog.Popup()->isVisible());
}

// Without data the same point that counts as hovering elsewhere is ignored. The link area works
// regardless of data; x 85 is its first column and 141 the first one past its right edge.
TEST_F(FrogWindowTest, HoverWithoutDataDoesNothingButTheLinkAreaShowsTheHand) {
    CQuendrikDlg frog(nullptr, FastOptions());
    frog.show();
    frog.OnMouseMove(QPoint(90, 150));
    EXPECT_FALSE(frog.m_bHoverInside);
    EXPECT_FALSE(frog.Popup()->isVisible());
    frog.OnMouseMove(QPoint(85, 289));
    EXPECT_TRUE(frog.m_bOverLinkArea);
    EXPECT_EQ(frog.cursor().shape(), Qt::PointingHandCursor);
    frog.OnMouseMove(QPoint(141, 289));
    EXPECT_FALSE(frog.m_bOverLinkArea);
    EXPECT_EQ(frog.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FrogWindowTest, PictureButtonsSitAtTheirPlacesWithTranslatedTips) {
    settings::WriteInt(settings::kLanguage, 2);
    CQuendrikDlg frog(nullptr, FastOptions());
    struct Case {
        int command;
        QRect place;
        const char* tip;
    } cases[] = {
        {CQuendrikDlg::kCmdCityWeather, QRect(42, 304, 18, 20), "City weather"},
        {CQuendrikDlg::kCmdOptions, QRect(64, 299, 18, 20), "Options"},
        {CQuendrikDlg::kCmdCancel, QRect(162, 281, 18, 20), "Exit"},
    };
    for (const auto& c : cases) {
        const CBitmapButton* button = frog.Button(c.command);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), c.place) << c.command;
        EXPECT_EQ(button->toolTip(), c.tip);
        // The delay of 10 ms comes from the button's style, which is asked with the button itself
        // as the widget.
        EXPECT_EQ(button->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, button), 10);
    }
}

// Showing the window only posts the first drawing, so the posted events have to be delivered
// before the canvas holds a scene.
TEST_F(FrogWindowTest, FirstShowDrawsTheWholeSceneAndStartsTheTimers) {
    WriteCache(ThreeCities());
    CQuendrikDlg frog(nullptr, FastOptions());
    frog.show();
    QCoreApplication::sendPostedEvents(&frog);  // drawn just after the show
    EXPECT_FALSE(frog.Schedule().FirstPaintPending());
    // The schedule reports its period even though these tests use manual timers.
    EXPECT_EQ(frog.Schedule().SceneTimerPeriod(), 1000);
    // Picture 180 (the sun scene) above the strip, picture 187's strip below it.
    EXPECT_TRUE(scene_test::Near(frog.Canvas().pixel(20, 100), scene_test::PictureColour(180), 8));
    EXPECT_TRUE(scene_test::Near(frog.Canvas().pixel(20, 300), scene_test::PictureColour(187), 8));
}

// The opposite order to the test above: grab paints synchronously while the posted drawing is
// still waiting. The paint has to draw the first frame itself, or the picture would lack the
// scene.
TEST_F(FrogWindowTest, APaintBeforeTheFirstFrameDrawsItFirst) {
    WriteCache(ThreeCities());
    CQuendrikDlg frog(nullptr, FastOptions());
    frog.show();
    const QImage painted = frog.grab().toImage();  // paints at once, before any posted event
    EXPECT_FALSE(frog.Schedule().FirstPaintPending());
    EXPECT_TRUE(scene_test::Near(painted.pixel(20, 100), scene_test::PictureColour(180), 8));
    EXPECT_TRUE(scene_test::Near(painted.pixel(20, 300), scene_test::PictureColour(187), 8));
}

}  // namespace

namespace {

// Closes the next modal dialog once it shows (the command under test runs it with exec()). Polls, because
// a dialog may process events while it fills itself, before it becomes the modal widget.
void CloseNextModal(QString* title = nullptr) {
    // `title` is written from a later timer tick, so it must stay alive until then. That holds for
    // a caller's local as long as the command blocks until the dialog closes.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, title] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // Read before the close, after which the dialog may be gone.
        if (title) *title = modal->windowTitle();
        modal->close();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// The closer is started first because OnCommand does not return while the dialog is open.
// Afterwards the frog is on scene 25, Berlin's, again.
TEST_F(FrogWindowTest, CityCommandOpensTheDialogWhenThereIsDataAndShowsTheDefaultCityAfter) {
    WriteCache(ThreeCities());
    CQuendrikDlg frog(nullptr, FastOptions());
    QString title;
    CloseNextModal(&title);
    frog.OnCommand(CQuendrikDlg::kCmdCityWeather);
    EXPECT_EQ(title, QString::fromUtf8("Städtewetter..."));
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 25);
    EXPECT_EQ(boxes_.Count(), 0u);
}

// The command is run twice on the same window: the unanswered question counts as No and leaves the
// flag false, then a queued Yes sets it so that the city dialog can follow the download.
TEST_F(FrogWindowTest, CityCommandWithoutDataAsksAndRemembersAYes) {
    CQuendrikDlg frog(nullptr, FastOptions());
    frog.OnCommand(CQuendrikDlg::kCmdCityWeather);  // the scripted box answers No
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].caption, "Frage");
    EXPECT_EQ(boxes_.Shown()[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(boxes_.Shown()[0].text.startsWith("Es sind keine aktuellen Wetterdaten vorhanden."));
    EXPECT_FALSE(frog.m_bOpenCityAfterDownload);

    boxes_.QueueAnswer(platform::MessageAnswer::Yes);
    frog.OnCommand(CQuendrikDlg::kCmdCityWeather);
    EXPECT_TRUE(frog.m_bOpenCityAfterDownload);
}

TEST_F(FrogWindowTest, CityCommandDuringADownloadOnlySaysSo) {
    settings::WriteInt(settings::kLanguage, 2);
    CQuendrikDlg frog(nullptr, FastOptions());
    frog.DataUpdate().m_bTransferRunning = true;
    frog.OnCommand(CQuendrikDlg::kCmdCityWeather);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Plimbo is retrieving new data...");
    EXPECT_EQ(boxes_.Shown()[0].caption, "Information");
    EXPECT_FALSE(frog.m_bOpenCityAfterDownload);
}

}  // namespace
