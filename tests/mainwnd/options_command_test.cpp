// The options command as a user runs it: the sheet opens, a language or the unit is chosen, OK; the frog
// window follows (menu, tooltips, the cached file of the new language, the question, the thermometer and
// the popup, the city list).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "citywx/city_weather_list_ctrl.h"
#include "citywx/staedte_wetter_dlg.h"
#include "mainwnd/bitmap_button.h"
#include "mainwnd/quendrik_dlg.h"
#include "options/optionen_prop_sheet.h"
#include "platform/message_box.h"
#include "popup/data_popup.h"
#include "settings/auto_start.h"
#include "settings/settings_catalogue.h"
#include "tests/mainwnd/fake_art.h"
#include "tests/mainwnd/when_modal.h"

namespace {

std::string Berlin(const char* condition, int celsius, int fahrenheit) {
    return std::string("<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@") + condition +
           "@ artID=@1@ t\xB0"
           "C=@" +
           std::to_string(celsius) +
           "@ t\xB0"
           "F=@" +
           std::to_string(fahrenheit) + "@ vd=@17.08.2000@</Dedaro>\r\n";
}

using mainwnd_test::WhenTheSheetOpens;

// Starts each test in German (language 1) with the automatic update off. The frog gets a pointer
// to autoStart_; it is a local of the test body and so is destroyed before this member.
class OptionsCommand : public testing::Test {
protected:
    void SetUp() override {
        mainwnd_test::InstallFakeArt();
        settings::WriteInt(settings::kLanguage, 1);
        settings::WriteFlag(settings::kDontConnect2Net, true);
        autoStart_.ReadRunOnStartup();
    }
    void TearDown() override { platform::ClearResourcesForTesting(); }
    static CQuendrikDlg::Options Options() {
        CQuendrikDlg::Options options;
        options.animation.timers = CAnimationSchedule::Timers::kManual;
        return options;
    }
    CAutoStart autoStart_;
    platform::ScriptedMessageBoxes boxes_;
};

TEST_F(OptionsCommand, ALanguageWithFreshDataShowsItWithoutAQuestionAndTheTextsFollow) {
    CCachedDataFile cache;
    ASSERT_TRUE(cache.WriteText(Berlin("sonnig", 21, 70), 1));
    ASSERT_TRUE(cache.WriteText(Berlin("Sonnig (Dansk)", 22, 72), 11));
    CQuendrikDlg frog(&autoStart_, Options());
    EXPECT_EQ(frog.Popup()->Overlay().Line(2), "sonnig 21 °C");

    WhenTheSheetOpens(
        [](COptionenPropSheet& sheet) { sheet.findChild<QRadioButton*>("1025")->click(); });  // Danish
    frog.OnCommand(CQuendrikDlg::kCmdOptions);

    EXPECT_EQ(settings::ReadInt(settings::kLanguage), 11);
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(frog.CachedFile().GetLanguage(), 11);
    EXPECT_EQ(frog.Popup()->Overlay().Line(2), "Sonnig (Dansk) 22 °C");
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "22");
    EXPECT_NE(frog.Button(CQuendrikDlg::kCmdOptions)->toolTip(), "Optionen");
    EXPECT_NE(frog.CreateContextMenu()->actions()[0]->text(), "Beenden");
}

TEST_F(OptionsCommand, ALanguageWithoutDataAsksAndAfterNoTheOldDataStays) {
    CCachedDataFile cache;
    ASSERT_TRUE(cache.WriteText(Berlin("sonnig", 21, 70), 1));
    CQuendrikDlg frog(&autoStart_, Options());
    WhenTheSheetOpens(
        [](COptionenPropSheet& sheet) { sheet.findChild<QRadioButton*>("1017")->click(); });  // English
    frog.OnCommand(CQuendrikDlg::kCmdOptions);  // the scripted box answers No

    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].caption, "Question");
    EXPECT_TRUE(boxes_.Shown()[0].text.startsWith("No up-to-date weather data available!"));
    EXPECT_FALSE(frog.DataUpdate().m_bTransferRunning);
    EXPECT_EQ(frog.Popup()->Overlay().Line(2), "sonnig 21 °C");
    EXPECT_EQ(frog.Stage().CurrentSceneId(), 25);
    EXPECT_EQ(frog.Button(CQuendrikDlg::kCmdCityWeather)->toolTip(), "City weather");
}

// The record carries both 21 and 70, so a change of unit only selects the other value and needs no
// new data.
TEST_F(OptionsCommand, FahrenheitShowsInTheFrogThePopupAndTheCityListAtOnce) {
    CCachedDataFile cache;
    ASSERT_TRUE(cache.WriteText(Berlin("sonnig", 21, 70), 1));
    CQuendrikDlg frog(&autoStart_, Options());
    WhenTheSheetOpens([](COptionenPropSheet& sheet) { sheet.findChild<QRadioButton*>("1027")->click(); });
    frog.OnCommand(CQuendrikDlg::kCmdOptions);

    EXPECT_TRUE(boxes_.Shown().empty());  // only the unit changed: no question
    EXPECT_EQ(frog.Stage().Thermometer().ValueText(), "70");
    EXPECT_EQ(frog.Stage().Thermometer().UnitText(), "°F");
    EXPECT_EQ(frog.Popup()->Overlay().Line(2), "sonnig 70 °F");

    // The city list is opened after the change, on the frog's own data store. Column 3 holds the
    // temperature, and its header names the unit.
    CStaedteWetterDlg dialog(&frog, &frog.DataStore());
    dialog.show();
    EXPECT_EQ(dialog.List()->model()->headerData(3, Qt::Horizontal).toString(), "F");
    EXPECT_EQ(dialog.List()->model()->index(0, 3).data().toString(), "70");
}

}  // namespace
