#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "citywx/place_finder.h"
#include "citywx/place_search_dlg.h"
#include "platform/curl_http_client.h"
#include "tests/transfer/support/test_servers.h"

namespace {

using plimbo_test::PumpEventsUntil;
using plimbo_test::ScriptedServer;

// Records what the box asks and answers when the test says so.
class FakeFinder final : public CPlaceFinder {
public:
    void Search(const QString& name, const QString& language) override { searches.append({name, language}); }
    void Add(qint64 id) override { added.append(id); }
    QList<QPair<QString, QString>> searches;
    QList<qint64> added;
};

const QList<FoundPlace> kAmsterdam = {{2759794, "Amsterdam", "North Holland", "Netherlands", "NL"},
                                      {5107129, "Amsterdam", "New York", "United States", "US"}};

TEST(PlaceSearchDlg, SearchesOnceTheTypingPausesAddsTheChosenPlaceAndClosesWithItsCity) {
    FakeFinder finder;
    CPlaceSearchDlg dialog(nullptr, finder, "eng");
    dialog.show();
    QTest::keyClicks(dialog.NameEdit(), "Amst");
    ASSERT_TRUE(PumpEventsUntil([&] { return !finder.searches.isEmpty(); }));
    QTest::qWait(CPlaceSearchDlg::kTypingPauseMs * 2);  // no further search comes for the same typing
    ASSERT_EQ(finder.searches.size(), 1);
    EXPECT_EQ(finder.searches[0], qMakePair(QStringLiteral("Amst"), QStringLiteral("eng")));
    EXPECT_FALSE(dialog.Status()->text().isEmpty()) << "it says it is searching";

    emit finder.Found("Amst", kAmsterdam);
    ASSERT_EQ(dialog.Suggestions()->count(), 2);
    EXPECT_EQ(dialog.Suggestions()->item(0)->text(), "Amsterdam, North Holland, Netherlands");
    EXPECT_EQ(dialog.Suggestions()->item(1)->text(), "Amsterdam, New York, United States");
    EXPECT_TRUE(dialog.AddButton()->isEnabled());
    // PLIMBO_SCREENSHOTS=<folder>: the box as it looks with its suggestions, for the docs.
    if (const QString folder = qEnvironmentVariable("PLIMBO_SCREENSHOTS"); !folder.isEmpty()) {
        dialog.grab().save(folder + "/place_search_en.png");
    }

    dialog.Suggestions()->setCurrentRow(1);
    dialog.AddButton()->click();
    ASSERT_EQ(finder.added, QList<qint64>{5107129});
    EXPECT_FALSE(dialog.AddButton()->isEnabled()) << "one addition at a time";
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    emit finder.Added(314159);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.CityId(), 314159);
}

TEST(PlaceSearchDlg, AnAnswerToAnOlderNameIsLeftAsideAndOneLetterIsNotSearched) {
    FakeFinder finder;
    CPlaceSearchDlg dialog(nullptr, finder, "deu");
    dialog.show();
    QTest::keyClicks(dialog.NameEdit(), "A");
    QTest::qWait(CPlaceSearchDlg::kTypingPauseMs * 2);
    EXPECT_TRUE(finder.searches.isEmpty());
    QTest::keyClicks(dialog.NameEdit(), "msterdam");
    emit finder.Found("Amst", kAmsterdam);
    EXPECT_EQ(dialog.Suggestions()->count(), 0) << "the answer for what was typed before";
    emit finder.Found("Amsterdam", {});
    EXPECT_EQ(dialog.Status()->text(), dialog.Translator().Translate("Kein Ort dieses Namens gefunden."));
    EXPECT_FALSE(dialog.Status()->text().isEmpty());
}

TEST(PlaceSearchDlg, EachFailureIsOneClearSentenceAndChangesNothing) {
    FakeFinder finder;
    CPlaceSearchDlg dialog(nullptr, finder, "eng");
    dialog.show();
    const CPlaceFinder::Failure failures[] = {
        CPlaceFinder::Failure::kUnreachable, CPlaceFinder::Failure::kNoSearch,
        CPlaceFinder::Failure::kUnavailable, CPlaceFinder::Failure::kRefused};
    QSet<QString> texts;
    for (const auto failure : failures) {
        emit finder.Failed(failure);
        EXPECT_EQ(dialog.Status()->text(), dialog.FailureText(failure));
        EXPECT_TRUE(dialog.Status()->text().endsWith('.'));
        texts.insert(dialog.Status()->text());
    }
    EXPECT_EQ(texts.size(), 4);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.CityId(), 0);
}

// The finder against HTTP servers on 127.0.0.1: ours answers JSON, an old or static one does not.
class ServerPlaceFinderTest : public testing::Test {
protected:
    static CTransferSettings Account() {
        CTransferSettings settings;
        settings.m_strServerUserName = "frog";
        settings.m_strServerPassword = "pond";
        return settings;
    }
    platform::CurlHttpClient client;
};

TEST_F(ServerPlaceFinderTest, ReadsTheServersAnswersAndTellsWhatKindOfFailureItMet) {
    const std::string places =
        R"({"places":[{"id":2759794,"name":"Amsterdam","region":"North Holland","country":"Netherlands","country_code":"NL"}]})";
    struct Case {
        const char* what;
        std::string reply;
        std::optional<CPlaceFinder::Failure> failure;
    };
    const Case cases[] = {
        {"our server", ScriptedServer::Reply(200, "application/json", places), std::nullopt},
        {"a static server", ScriptedServer::Reply(404, "text/html", "<h1>Not Found</h1>"),
         CPlaceFinder::Failure::kNoSearch},
        {"a page that is no answer", ScriptedServer::Reply(200, "text/html", "<html>portal</html>"),
         CPlaceFinder::Failure::kNoSearch},
        {"too many searches", ScriptedServer::Reply(429, "application/json", R"({"error":"too many"})"),
         CPlaceFinder::Failure::kUnavailable},
        {"the geocoder is down", ScriptedServer::Reply(502, "application/json", R"({"error":"down"})"),
         CPlaceFinder::Failure::kUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(ScriptedServer::Answer(c.reply));
        CServerPlaceFinder finder(server.Url("/plimbo/"), Account(), client);
        QSignalSpy found(&finder, &CPlaceFinder::Found);
        QSignalSpy failed(&finder, &CPlaceFinder::Failed);
        finder.Search("Amsterdam", "eng");
        ASSERT_TRUE(PumpEventsUntil([&] { return found.count() + failed.count() > 0; }));
        if (c.failure) {
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(failed[0][0].value<CPlaceFinder::Failure>(), *c.failure);
        } else {
            ASSERT_EQ(found.count(), 1);
            const auto list = found[0][1].value<QList<FoundPlace>>();
            ASSERT_EQ(list.size(), 1);
            EXPECT_EQ(list[0].id, 2759794);
            EXPECT_EQ(list[0].region, "North Holland");
        }
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(
            server.Requests()[0].rfind("GET /plimbo/search?name=Amsterdam&language=eng HTTP/1.0\r\n", 0), 0u)
            << server.Requests()[0];
    }

    // Nobody listening.
    std::string closedUrl;
    {
        ScriptedServer gone(ScriptedServer::Answer({}));
        closedUrl = gone.Url("/plimbo/");
    }
    CServerPlaceFinder finder(closedUrl, Account(), client);
    QSignalSpy failed(&finder, &CPlaceFinder::Failed);
    finder.Search("Amsterdam", "eng");
    ASSERT_TRUE(PumpEventsUntil([&] { return failed.count() > 0; }));
    EXPECT_EQ(failed[0][0].value<CPlaceFinder::Failure>(), CPlaceFinder::Failure::kUnreachable);
}

TEST_F(ServerPlaceFinderTest, AddingPostsTheGeocoderIdWithTheAccountWhenAsked) {
    ScriptedServer server([](ScriptedServer::Connection& connection) {
        if (connection.Request().find("Authorization: Basic ") == std::string::npos) {
            connection.Write(
                ScriptedServer::Reply(401, "application/json", R"({"error":"account"})",
                                      "WWW-Authenticate: Basic realm=\"Plimbo weather data\"\r\n"));
        } else {
            connection.Write(
                ScriptedServer::Reply(201, "application/json", R"({"id":123456,"name":"Amsterdam"})"));
        }
    });
    CServerPlaceFinder finder(server.Url("/plimbo"), Account(), client);
    QSignalSpy added(&finder, &CPlaceFinder::Added);
    finder.Add(2759794);
    ASSERT_TRUE(PumpEventsUntil([&] { return added.count() > 0; }));
    EXPECT_EQ(added[0][0].toInt(), 123456);
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().rfind("POST /plimbo/places?id=2759794 HTTP/1.0\r\n", 0), 0u) << requests.back();
    EXPECT_NE(requests.back().find("Content-Length: 0\r\n"), std::string::npos) << "no body";
    EXPECT_EQ(requests.front().find("Authorization:"), std::string::npos)
        << "no account before the challenge";
}

}  // namespace
