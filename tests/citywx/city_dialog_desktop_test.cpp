// The city weather dialog and its progress window on a real X server (a private Xvfb, openbox where a test
// needs a window manager): what the owner window takes while the list fills, where the dialog's frame
// stands, how the progress window is decorated; with PLIMBO_SHOTS_DIR set, screenshots of the dialog.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "citywx/city_weather_list_ctrl.h"
#include "citywx/completing_combo_box.h"
#include "citywx/staedte_wetter_dlg.h"
#include "citywx/work_progress_wnd.h"
#include "settings/settings_catalogue.h"
#include "tests/citywx/city_data.h"
#include "tests/citywx/sample_cities.h"
#include "tests/support/x_display.h"
#include "weather/weather_data_store.h"

namespace {

using namespace plimbo_test;

constexpr int kLongWait = 30000;  // only a failure waits this long

// The frog's part in this: a modal window of the application whose Escape closes it and whose city button
// opens the city dialog modally, as the frog window does.
class FrogStandIn : public QDialog {
public:
    explicit FrogStandIn(const CWeatherDataStore* store)
        : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint), store_(store) {
        setGeometry(200, 300, 186, 333);
        cityButton_ = new QPushButton(QStringLiteral("city"), this);
        cityButton_->setGeometry(20, 280, 60, 30);
        connect(cityButton_, &QPushButton::clicked, this, [this] {
            ++dialogsOpened;
            CStaedteWetterDlg dialog(this, store_);
            if (whileOpen && dialogsOpened == 1) whileOpen(dialog);
            dialog.exec();
            if (dialogsOpened == 1) done(1);
        });
    }
    QPoint CityButtonCentre() const { return cityButton_->mapToGlobal(cityButton_->rect().center()); }

    int dialogsOpened = 0;
    std::function<void(CStaedteWetterDlg&)> whileOpen;

private:
    const CWeatherDataStore* store_;
    QPushButton* cityButton_;
};

// Records the user input the windows of the application are handed (before any widget sees it).
class InputWitness : public QObject {
public:
    InputWitness() { qApp->installEventFilter(this); }
    ~InputWitness() override { qApp->removeEventFilter(this); }
    int escapes = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->isWindowType()) {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++escapes;
            if (event->type() == QEvent::MouseButtonRelease) ++releases;
        }
        return false;
    }
};

void XKey(const char* key) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
}

QString XProperty(const QWidget& window, const char* name) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QString::fromLatin1(name)});
    xprop.waitForFinished(kLongWait);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// The rectangle of `window`'s frame as the X server and the window manager have it (Qt's own idea of the
// frame lags behind a move); an invalid rectangle while the window manager has not framed it.
QRect ServerFrame(const QWidget& window) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())});
    xwininfo.waitForFinished(kLongWait);
    const QString info = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const auto field = [&](const char* name) {
        const QRegularExpressionMatch match =
            QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    const QRegularExpressionMatch extents =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
            .match(XProperty(window, "_NET_FRAME_EXTENTS"));
    if (!extents.hasMatch() || extents.captured(3).toInt() == 0) return {};
    const int left = extents.captured(1).toInt(), right = extents.captured(2).toInt();
    const int top = extents.captured(3).toInt(), bottom = extents.captured(4).toInt();
    return {field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
            field("Width") + left + right, field("Height") + top + bottom};
}

class CityDialogOnDesktop : public testing::Test {
protected:
    void SetUp() override {
        settings::WriteInt(settings::kLanguage, 1);
        store_.Load(citywx_test::DataText(citywx_test::ManyCities(300)));
        store_.ConvertCharacters();
    }

    CMacRomanWeatherStore store_;
};

// While the list fills, the frog is as blocked as while the dialog runs: Escape only cancels the fill (the
// frog stays open), a second click on the city button opens no second dialog. Then the dialog runs modally.
TEST_F(CityDialogOnDesktop, WhileTheListFillsTheFrogTakesNoInputAndEscapeOnlyCancelsTheFill) {
    FrogStandIn frog(&store_);
    frog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frog, kLongWait));
    frog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frog, kLongWait));

    bool cancelledDuringTheFill = false;
    bool modalWhenShown = false;
    int rowsWhenShown = 0;
    bool frogOpenWhenShown = false;
    frog.whileOpen = [&](CStaedteWetterDlg& dialog) {
        // The first events processed after this are the fill's: the user clicks the city button again and
        // presses Escape while it runs, and the events arrive before the fill goes on.
        QTimer::singleShot(0, &dialog, [&] {
            InputWitness witness;
            const QPoint button = frog.CityButtonCentre();
            XClick(button.x(), button.y());
            XKey("Escape");
            QElapsedTimer waited;
            waited.start();
            while ((witness.escapes == 0 || witness.releases == 0) && waited.elapsed() < kLongWait) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            const auto* progress = dialog.findChild<CWorkProgressWnd*>();
            cancelledDuringTheFill = progress && progress->IsCancelled();
        });
        // Once the dialog runs, look at it and close it (every city dialog, should a second one open).
        auto* closer = new QTimer(&dialog);
        QObject::connect(closer, &QTimer::timeout, &dialog, [&, closer] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* open = qobject_cast<CStaedteWetterDlg*>(window);
                if (!open || !open->isVisible()) continue;
                if (open == &dialog) {
                    modalWhenShown = QApplication::activeModalWidget() == &dialog;
                    rowsWhenShown = dialog.List()->GetItemCount();
                    frogOpenWhenShown = frog.isVisible();
                    closer->stop();
                }
                open->reject();
            }
        });
        closer->start(10);
    };

    QTimer::singleShot(0, &frog, [&] {
        const QPoint button = frog.CityButtonCentre();
        XClick(button.x(), button.y());
    });
    QTimer::singleShot(kLongWait * 2, &frog, [&] { frog.done(2); });  // a safety net only
    frog.exec();  // a click on the city button runs the dialog inside the frog's own loop

    EXPECT_EQ(frog.dialogsOpened, 1);
    EXPECT_TRUE(cancelledDuringTheFill);
    EXPECT_TRUE(frogOpenWhenShown);
    EXPECT_TRUE(modalWhenShown);
    EXPECT_EQ(rowsWhenShown, 300);  // the fill goes on to its end, cancelled or not
}

// The frame stands where the dialog is placed beside the frog, not the client area (20 pixels of title bar
// below it).
TEST_F(CityDialogOnDesktop, TheDialogsFrameStandsBesideTheFrog) {
    WindowManager openbox;
    if (!openbox.Running()) GTEST_SKIP() << "openbox is not available";
    QWidget frog(nullptr, Qt::Window | Qt::FramelessWindowHint);
    frog.setGeometry(100, 300, 186, 333);
    frog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frog, kLongWait));
    CStaedteWetterDlg dialog(&frog, &store_);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kLongWait));
    // Right of the frog (it fits there): 31 pixels left of its right edge, 125 above its top.
    const QPoint expected(100 + 186 - 31, 300 - 125);
    QRect frame;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame = ServerFrame(dialog);
            return frame.topLeft() == expected;
        },
        kLongWait))
        << "frame at " << frame.x() << "," << frame.y() << ", client at " << dialog.geometry().x() << ","
        << dialog.geometry().y();
}

// Under openbox (which adds a close and a minimise button to every dialog it gives a title bar, whatever the
// Motif hints say) the progress window is a dialog-type window without any frame of the window manager's:
// no button; the window draws its caption itself.
TEST_F(CityDialogOnDesktop, TheProgressWindowIsADialogWithoutTheWindowManagersButtons) {
    WindowManager openbox;
    if (!openbox.Running()) GTEST_SKIP() << "openbox is not available";
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    owner.setGeometry(100, 100, 200, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, kLongWait));
    CWorkProgressWnd progress(&owner, QStringLiteral("Work"));
    progress.SetRange(0, 100, 1);
    progress.SetPosition(37);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress, kLongWait));
    // openbox writes the frame it gives a window once it manages it.
    QString extents;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            extents = XProperty(progress, "_NET_FRAME_EXTENTS");
            return extents.contains(QLatin1Char('='));
        },
        kLongWait));
    EXPECT_EQ(extents.toStdString(), "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0");
    EXPECT_TRUE(
        XProperty(progress, "_NET_WM_WINDOW_TYPE").contains(QStringLiteral("= _NET_WM_WINDOW_TYPE_DIALOG")));
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Work [37%]"));
    const QWidget* caption = progress.findChild<QWidget*>(QStringLiteral("caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->y(), 1);
}

// The dialog with 10 000 sample cities in German, English, Polish and Hungarian, under openbox: every column
// shows whole and the frame stands inside the screen. With PLIMBO_SHOTS_DIR set, each is saved there as
// citywx_<lang>.png (the dialog with its frame), and the progress window of the German fill as
// citywx_progress.png.
TEST_F(CityDialogOnDesktop, TenThousandCitiesInGermanEnglishPolishAndHungarian) {
    WindowManager openbox;
    if (!openbox.Running()) GTEST_SKIP() << "openbox is not available";
    const QString shots = qEnvironmentVariable("PLIMBO_SHOTS_DIR");
    if (!shots.isEmpty()) QDir().mkpath(shots);
    QWidget frog(nullptr, Qt::Window | Qt::FramelessWindowHint);
    frog.setGeometry(1000, 600, 186, 333);
    frog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frog, kLongWait));
    struct Language {
        int id;
        const char* name;
    } languages[] = {{1, "de"}, {2, "en"}, {8, "pl"}, {9, "hu"}};
    for (const Language& language : languages) {
        settings::WriteInt(settings::kLanguage, language.id);
        store_.Load(citywx_test::SampleCitiesText(language.id, 10000));
        store_.ConvertCharacters();
        CStaedteWetterDlg dialog(&frog, &store_);
        bool progressShot = false;
        if (!shots.isEmpty() && language.id == 1) {
            // Half way through the fill: the progress window, framed by nobody but itself.
            QTimer::singleShot(0, &dialog, [&] {
                auto* progress = dialog.findChild<CWorkProgressWnd*>();
                if (!progress || !QTest::qWaitForWindowExposed(progress, kLongWait)) return;
                progress->SetPosition(5000);
                QTest::qWait(200);  // a screenshot only: the window paints its new caption
                progressShot = XWindowImage(progress->winId()).save(shots + "/citywx_progress.png");
            });
        }
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kLongWait));
        // Framed, and moved where it belongs: left of the frog (it stands near the screen's right edge).
        QRect frame;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                frame = ServerFrame(dialog);
                return frame.top() == 600 - 70;
            },
            kLongWait))
            << language.name << ": frame at " << frame.y();
        ASSERT_EQ(dialog.List()->GetItemCount(), 10000);
        EXPECT_TRUE(dialog.screen()->geometry().contains(frame)) << language.name;
        EXPECT_LE(dialog.List()->header()->length(), dialog.List()->viewport()->width()) << language.name;
        if (!shots.isEmpty()) {
            if (language.id == 1) {
                EXPECT_TRUE(progressShot);
            }
            QTest::qWait(300);  // a screenshot only: openbox draws the frame's title
            const QString path = shots + "/citywx_" + language.name + ".png";
            ASSERT_TRUE(XScreenshot(path));
            QImage(path).copy(frame).save(path);
        }
    }
}

}  // namespace
