// "Find a place..." as a user meets it: the frog on a private X server, its data server live against a fake
// Open-Meteo and a fake geocoder on 127.0.0.1. The user opens the city weather, types part of a town's name,
// picks the suggestion and adds it; the town becomes the default city and the frog acts out its weather.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "citywx/place_search_dlg.h"
#include "citywx/staedte_wetter_dlg.h"
#include "dataserver/city_list.h"
#include "mainwnd/quendrik_dlg.h"
#include "platform/message_box.h"
#include "popup/data_popup.h"
#include "scene/scene_table_data.h"
#include "settings/settings_catalogue.h"
#include "tests/dataserver/fake_geocoder.h"
#include "tests/dataserver/fake_open_meteo.h"
#include "tests/dataserver/server_process.h"
#include "tests/mainwnd/fake_art.h"
#include "tests/mainwnd/when_modal.h"
#include "tests/support/xdg_sandbox.h"

namespace {

using dataserver_test::FakeGeocoder;
using dataserver_test::FakeOpenMeteo;
using dataserver_test::ServerProcess;
using mainwnd_test::WhenModal;

constexpr int kLong = 30000;  // only a broken program waits this long

TEST(PlaceSearchFrog, ATownFoundByNameBecomesTheFrogsCityAndItsWeatherIsActedOut) {
    mainwnd_test::InstallFakeArt();
    settings::WriteInt(settings::kLanguage, 2);  // English
    settings::WriteFlag(settings::kDontConnect2Net, true);
    FakeOpenMeteo weather;
    FakeGeocoder geocoder;
    const std::string state = plimbo_test::CurrentSandbox().Root().toStdString() + "/server-state";
    std::filesystem::create_directories(state);
    ServerProcess server;
    ASSERT_TRUE(
        server.Start({"--port", "0", "--source", "open-meteo", "--source-url", weather.BaseUrl(),
                      "--geocoder-url", geocoder.Url(), "--data-dir", state, "--refresh-seconds", "3600"}));
    ASSERT_TRUE(server.WaitForErrors("refreshed 465 cities")) << server.Errors();
    settings::WriteText(settings::kServerBaseUrl, server.BaseUrl());

    platform::ScriptedMessageBoxes boxes;
    CQuendrikDlg::Options options;
    options.animation.timers = CAnimationSchedule::Timers::kManual;
    CQuendrikDlg frog(nullptr, options);
    frog.show();
    frog.OnCommand(CQuendrikDlg::kCmdGetNewData);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frog.m_bHaveData; }, kLong));

    // Run while the city dialog and then the search box are open (each runs modally).
    bool searched = false;
    WhenModal<CStaedteWetterDlg>([&](CStaedteWetterDlg& cities) {
        ASSERT_TRUE(cities.FindPlaceButton()->isVisible());
        WhenModal<CPlaceSearchDlg>([&](CPlaceSearchDlg& search) {
            QTest::keyClicks(search.NameEdit(), "Hebd");
            if (!QTest::qWaitFor([&] { return search.Suggestions()->count() > 0; }, kLong)) {
                ADD_FAILURE() << "no suggestions; the box says: " << search.Status()->text().toStdString()
                              << "; typed: " << search.NameEdit()->text().toStdString();
                search.reject();
                return;
            }
            EXPECT_EQ(search.Suggestions()->item(0)->text(), "Hebden Bridge, England, United Kingdom");
            searched = true;
            search.AddButton()->click();
        });
        cities.FindPlaceButton()->click();
        // A search that failed leaves the city dialog open: close it, the test fails on `searched`.
        if (cities.isVisible()) cities.reject();
    });
    frog.OnCommand(CQuendrikDlg::kCmdCityWeather);
    ASSERT_TRUE(searched);
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0].toStdString();

    const int city = dataserver::PreferredAddedCityId("Hebden Bridge", "GB");
    EXPECT_EQ(settings::ReadInt(settings::kDefaultCity), city);
    // The frog fetches the data that has the new town, then shows it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !frog.DataUpdate().m_bTransferRunning && frog.DataStore().FindLocationId(city) >= 0; },
        kLong));
    const int record = frog.DataStore().FindLocationId(city);
    const int weatherType = frog.DataStore().GetWeatherTypeId(record);
    EXPECT_EQ(frog.Stage().CurrentSceneId(), scene_table::StartSceneOf(weatherType));
    EXPECT_EQ(frog.Popup()->Overlay().Line(0), "Hebden Bridge");
}

}  // namespace
