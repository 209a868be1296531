#include "citywx/staedte_wetter_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "citywx/city_weather_list_ctrl.h"
#include "citywx/completing_combo_box.h"
#include "citywx/place_finder.h"
#include "settings/settings_catalogue.h"
#include "tests/citywx/city_data.h"
#include "tests/citywx/sample_cities.h"
#include "tests/support/xdg_sandbox.h"
#include "weather/weather_data_store.h"

namespace {

using citywx_test::City;

// Record order: Berlin, Wien, München, Zürich, Hamburg, Graz.
const std::vector<City> kCities = {
    {182, "Berlin", "Deutschland", "sonnig", 21},    {233, "Wien", "\xD6sterreich", "Regen", 12},
    {300, "M\xFCnchen", "Deutschland", "Regen", 14}, {400, "Z\xFCrich", "Schweiz", "bew\xF6lkt", -3},
    {500, "Hamburg", "Deutschland", "Nebel", 9},     {600, "Graz", "\xD6sterreich", "sonnig", 25},
};

class CityDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // Language 1 is German, on which the expected texts of the tests rest.
        settings::WriteInt(settings::kLanguage, 1);
        // Without a window frame, the frame geometry used for placing the dialog is just the
        // rectangle set in the next step.
        frog_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        frog_->setGeometry(600, 400, 186, 333);
        Load(kCities);
    }
    // Drops the dialog while the frog widget and the store it was given still exist.
    void TearDown() override { dialog_.reset(); }

    // Takes the way through the data server's text format, so reading the records is tested along
    // with the dialog. An empty list gives an empty text and so no records.
    void Load(const std::vector<City>& cities) {
        store_.Load(citywx_test::DataText(cities));
        store_.ConvertCharacters();
    }

    // Opens the dialog (as exec() would, without blocking) and makes it the active window.
    void Open() {
        dialog_ = std::make_unique<CStaedteWetterDlg>(frog_.get(), &store_);
        if (finder_) dialog_->SetPlaceFinder(finder_.get(), QStringLiteral("eng"));
        QObject::connect(
            dialog_.get(), &CStaedteWetterDlg::ShowCityRequested, dialog_.get(),
            [this](int id) { previews_.push_back(id); }, Qt::DirectConnection);
        dialog_->show();
        QApplication::setActiveWindow(dialog_.get());
        list_ = dialog_->List();
    }

    // A place finder that answers nothing unless the test emits its signals.
    class SilentFinder final : public CPlaceFinder {
    public:
        void Search(const QString&, const QString&) override {}
        void Add(qint64) override {}
    };
    std::unique_ptr<SilentFinder> finder_;

    template <typename T>
    T* Child(const char* id) const {
        // Finds a control by object name at any depth. The check is an EXPECT because ASSERT
        // returns without a value, which a function returning a pointer cannot do.
        T* child = dialog_->findChild<T*>(QString::fromLatin1(id));
        EXPECT_NE(child, nullptr) << id;
        return child;
    }

    std::vector<std::string> Locations() const {
        std::vector<std::string> names;
        for (int r = 0; r < list_->GetItemCount(); ++r) names.push_back(list_->GetItemText(r, 0));
        return names;
    }
    // Gives -1 for a city that is not listed. Sorting and filtering move the rows, so the row is
    // looked up just before it is used.
    int RowOf(const std::string& location) const {
        for (int r = 0; r < list_->GetItemCount(); ++r) {
            if (list_->GetItemText(r, 0) == location) return r;
        }
        return -1;
    }
    // Takes the id from kCities and not from the list, so it can reveal a row whose text and id
    // were separated by a sort.
    static int IdOf(const std::string& location) {
        for (const City& city : kCities) {
            if (city.location == location) return city.id;
        }
        return -1;
    }
    QPoint RowCentre(int row) const { return list_->visualRect(list_->model()->index(row, 0)).center(); }
    // visualRect() gives viewport coordinates, so the click must go to the viewport and not to the
    // list itself.
    void ClickRow(int row) { QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, RowCentre(row)); }
    // Sends the key where a real keyboard would, to the widget with the focus, and to the dialog
    // if none has it.
    void Key(Qt::Key key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog_.get();
        QTest::keyClick(target, key);
    }
    // Looks for the key in the file, because ReadInt gives 182 both for a stored 182 and for a
    // missing entry.
    static bool DefaultCityStored() {
        QSettings file(plimbo_test::CurrentSandbox().SettingsFile(), QSettings::IniFormat);
        return file.contains("CStaedteWetterDlg/DefaultCity");
    }

    CMacRomanWeatherStore store_;
    std::unique_ptr<QWidget> frog_;
    std::unique_ptr<CStaedteWetterDlg> dialog_;
    // Belongs to the dialog and is valid only as long as it; Open() sets it anew.
    CCityWeatherListCtrl* list_ = nullptr;
    // City ids in the order in which the signals came, the latest at the back.
    std::vector<int> previews_;
};

const std::vector<std::string> kRecordOrder = {"Berlin",    "Wien",    "M\xFCnchen",
                                               "Z\xFCrich", "Hamburg", "Graz"};

TEST_F(CityDialogTest, OpensWithAllCitiesInRecordOrderAndShowsTheDefaultCity) {
    Open();
    EXPECT_EQ(dialog_->windowTitle(), QString::fromUtf8("Städtewetter..."));
    EXPECT_EQ(Locations(), kRecordOrder);
    EXPECT_TRUE(Child<QRadioButton>("1008")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>("1009")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("1013")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("1014")->isChecked());
    // DefaultCity unset: 182.
    EXPECT_EQ(list_->GetDefaultCityId(), 182);
    // Row 0 is Berlin with id 182, and the default city has a fill of its own.
    EXPECT_EQ(list_->RowFill(0), QColor(188, 216, 237));
    EXPECT_EQ(Child<QPushButton>("1030")->text(), "Berlin als Standardstadt");
    EXPECT_EQ(previews_, std::vector<int>{182});
    // This is the date that DataText gives its records when none is passed.
    EXPECT_EQ(Child<QLabel>("1027")->text(), "17.08.2000");
    // Being the default city does not select the row, which is why closing the dialog now would
    // store nothing.
    EXPECT_EQ(list_->GetFirstSelectedItem(), -1);
    EXPECT_FALSE(DefaultCityStored());

    for (int r = 0; r < list_->GetItemCount(); ++r) {
        // The row's data carries the city's id, which is how a row is still known after sorting.
        EXPECT_EQ(list_->GetItemData(r), kCities[r].id);
        EXPECT_EQ(list_->GetItemText(r, 3), std::to_string(kCities[r].celsius));
    }
    const QAbstractItemModel* model = list_->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Ort");
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("°C"));

    // Countries once each, sorted, none chosen; the focus starts in the country box.
    CCompletingComboBox* countries = dialog_->CountryBox();
    ASSERT_EQ(countries->count(), 3);
    EXPECT_EQ(countries->itemText(0), "Deutschland");
    // Österreich is sorted as if under O. By its byte value, 0xD6, it would come after Schweiz.
    EXPECT_EQ(countries->itemText(1), QString::fromUtf8("Österreich"));
    EXPECT_EQ(countries->itemText(2), "Schweiz");
    EXPECT_EQ(countries->currentIndex(), -1);
    EXPECT_EQ(countries->currentText(), "");
    EXPECT_EQ(QApplication::focusWidget(), countries);

    // The progress window was there and remembered where it stood.
    EXPECT_GE(settings::ReadInt(settings::kProgressX), 0);
}

TEST_F(CityDialogTest, OpensBesideTheFrog) {
    Open();
    const QRect screen = frog_->screen()->geometry();
    EXPECT_EQ(dialog_->pos(),
              PlaceBesideFrog(frog_->frameGeometry(), dialog_->frameGeometry().width(), screen));
}

TEST(PlaceBesideFrog, RightOfTheFrogWhenItFitsOtherwiseLeftInsideTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    // To the right, x is the frog's right edge - 31 and y its top - 125. To the left, x is the
    // frog's x + 23 - the dialog's width and y its top - 70, as in 666 + 23 - 460 = 229. Only the
    // left position is raised to the screen's edges: 300 + 23 - 1200 = -877 and 30 - 70 = -40 both
    // become 0.
    struct Case {
        QRect frog;
        int width;
        QPoint expected;
    } cases[] = {
        {{100, 300, 186, 333}, 460, {255, 175}},   // right edge 286: x = 286 - 31, y = 300 - 125
        {{100, 50, 186, 333}, 460, {255, -75}},    // not clamped on that side
        {{665, 300, 186, 333}, 460, {820, 175}},   // 851 - 31 = 1280 - 460: just fits
        {{666, 300, 186, 333}, 460, {229, 230}},   // one more pixel: left of the frog
        {{1000, 300, 186, 333}, 460, {563, 230}},  // near the right edge: left of the frog, 70 above
        {{300, 30, 186, 900}, 1200, {0, 0}},       // raised to the screen's edges
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceBesideFrog(c.frog, c.width, screen), c.expected) << c.frog.x() << "," << c.frog.y();
    }
    // This screen begins at x 1280 and ends at 3200. The right-hand place is 1000 + 186 - 31 =
    // 1155, and 1155 + 500 fits. It stays at 1155, although that is left of the screen's own edge,
    // because this side is not clamped.
    EXPECT_EQ(PlaceBesideFrog({1000, 300, 186, 333}, 500, {1280, 0, 1920, 1080}), QPoint(1155, 175));
}

TEST_F(CityDialogTest, ClickingARowPreviewsItAndEscapeStoresNothing) {
    Open();
    ClickRow(RowOf("Wien"));
    EXPECT_EQ(Child<QPushButton>("1030")->text(), "Wien als Standardstadt");
    // Must be an ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(previews_.empty());
    EXPECT_EQ(previews_.back(), 233);
    // One click moves only the preview and the button's text; the default city and its mark stay
    // with Berlin.
    EXPECT_FALSE(DefaultCityStored());
    EXPECT_EQ(list_->GetDefaultCityId(), 182);

    Key(Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    // The opener re-reads DefaultCity: still the one from before.
    EXPECT_FALSE(DefaultCityStored());
    EXPECT_EQ(settings::ReadInt(settings::kDefaultCity), 182);
}

TEST_F(CityDialogTest, CloseButtonStoresTheSelectedCity) {
    Open();
    ClickRow(RowOf("Graz"));
    QTest::mouseClick(Child<QPushButton>("1"), Qt::LeftButton);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    // 600 is not the default of 182, so the value must have been written by the close button.
    EXPECT_EQ(settings::ReadInt(settings::kDefaultCity), 600);
}

TEST_F(CityDialogTest, ClosingWithoutASelectionStoresNothing) {
    Open();
    // Accepting alone does not store: with no row selected there is no city to write, and the
    // setting stays unset.
    QTest::mouseClick(Child<QPushButton>("1"), Qt::LeftButton);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(DefaultCityStored());
}

TEST_F(CityDialogTest, DoubleClickAndTheButtonStoreAndKeepTheDialogOpen) {
    Open();
    const int wien = RowOf("Wien");
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, RowCentre(wien));
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(settings::ReadInt(settings::kDefaultCity), 233);
    EXPECT_EQ(list_->GetDefaultCityId(), 233);
    EXPECT_EQ(list_->RowFill(wien), QColor(112, 177, 219));  // selected default city, focused list
    // Berlin has lost the mark and shows the ordinary fill again.
    EXPECT_EQ(list_->RowFill(RowOf("Berlin")), QColor(192, 255, 192));

    // The second way to store: a click selects the row, then the button takes the selected city.
    ClickRow(RowOf("Hamburg"));
    QTest::mouseClick(Child<QPushButton>("1030"), Qt::LeftButton);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(settings::ReadInt(settings::kDefaultCity), 500);
    // Storing leaves the button's text as the preview set it.
    EXPECT_EQ(Child<QPushButton>("1030")->text(), "Hamburg als Standardstadt");
}

TEST_F(CityDialogTest, ReturnInTheListStoresAndCloses) {
    Open();
    ClickRow(RowOf("M\xFCnchen"));
    // Key() sends Return to the focused widget, so the test means something only if the click has
    // given the list the focus.
    ASSERT_EQ(QApplication::focusWidget(), list_);
    Key(Qt::Key_Return);
    EXPECT_EQ(settings::ReadInt(settings::kDefaultCity), 300);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(CityDialogTest, WarmestAndColdestOrderTheListAndExcludeEachOther) {
    Open();
    auto* warmest = Child<QCheckBox>("1013");
    auto* coldest = Child<QCheckBox>("1014");
    QTest::mouseClick(warmest, Qt::LeftButton);
    EXPECT_EQ(Locations(),
              (std::vector<std::string>{"Graz", "Berlin", "M\xFCnchen", "Wien", "Hamburg", "Z\xFCrich"}));
    QTest::mouseClick(coldest, Qt::LeftButton);
    EXPECT_FALSE(warmest->isChecked());
    EXPECT_TRUE(coldest->isChecked());
    const std::vector<std::string> coldestFirst = {"Z\xFCrich",  "Hamburg", "Wien",
                                                   "M\xFCnchen", "Berlin",  "Graz"};
    EXPECT_EQ(Locations(), coldestFirst);
    QTest::mouseClick(coldest, Qt::LeftButton);  // unchecking keeps the order
    EXPECT_FALSE(coldest->isChecked());
    EXPECT_EQ(Locations(), coldestFirst);
    for (int r = 0; r < list_->GetItemCount(); ++r)
        EXPECT_EQ(list_->GetItemData(r), IdOf(list_->GetItemText(r, 0)));
}

TEST_F(CityDialogTest, HeaderClickSortsWithoutTouchingTheCheckBoxes) {
    Open();
    QTest::mouseClick(Child<QCheckBox>("1013"), Qt::LeftButton);
    QHeaderView* header = list_->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    EXPECT_EQ(Locations(),
              (std::vector<std::string>{"Berlin", "Graz", "Hamburg", "M\xFCnchen", "Wien", "Z\xFCrich"}));
    EXPECT_TRUE(Child<QCheckBox>("1013")->isChecked());
}

TEST_F(CityDialogTest, TypingCompletesACountryAndLeavingTheBoxFiltersInReverseRecordOrder) {
    Open();
    CCompletingComboBox* countries = dialog_->CountryBox();
    QTest::keyClicks(countries, "deu");
    EXPECT_EQ(countries->lineEdit()->text(), "Deutschland");
    EXPECT_EQ(countries->lineEdit()->selectedText(), "tschland");
    EXPECT_EQ(Locations(), kRecordOrder);  // completing is no choice yet

    QTest::keyClick(countries, Qt::Key_Tab);  // on to the next tab stop
    EXPECT_EQ(Locations(), (std::vector<std::string>{"Hamburg", "M\xFCnchen", "Berlin"}));
    EXPECT_TRUE(Child<QRadioButton>("1009")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>("1008")->isChecked());

    // The temperature order holds for the next choice, and "all cities" keeps it too.
    QTest::mouseClick(Child<QCheckBox>("1014"), Qt::LeftButton);
    countries->setFocus();
    countries->lineEdit()->clear();
    QTest::sendKeyEvent(QTest::Click, countries, Qt::Key_Odiaeresis, QString::fromUtf8("ö"), Qt::NoModifier);
    EXPECT_EQ(countries->lineEdit()->text(), QString::fromUtf8("Österreich"));
    QTest::keyClick(countries, Qt::Key_Tab);
    EXPECT_EQ(Locations(), (std::vector<std::string>{"Wien", "Graz"}));
    QTest::mouseClick(Child<QRadioButton>("1008"), Qt::LeftButton);
    EXPECT_EQ(Locations(),
              (std::vector<std::string>{"Z\xFCrich", "Hamburg", "Wien", "M\xFCnchen", "Berlin", "Graz"}));
}

// The list follows what the box shows: typing on after a completion leaves the completed entry current,
// but the text it shows then names another country or none.
TEST_F(CityDialogTest, TheListFollowsTheTextTheCountryBoxShows) {
    Open();
    CCompletingComboBox* countries = dialog_->CountryBox();
    QTest::keyClicks(countries, "s");
    ASSERT_EQ(countries->lineEdit()->text(), "Schweiz");
    QTest::keyClicks(countries, "s");  // overwrites the completion
    ASSERT_EQ(countries->lineEdit()->text(), "Ss");
    QTest::keyClick(countries, Qt::Key_Tab);
    EXPECT_EQ(countries->currentText(), "Ss");
    EXPECT_EQ(Locations(), std::vector<std::string>{});  // names no country: no city
    EXPECT_TRUE(Child<QRadioButton>("1009")->isChecked());

    // A country's name in other letter case is that country, shown as the box spells it.
    countries->setFocus();
    countries->lineEdit()->setText(QString::fromUtf8("österreich"));
    QTest::keyClick(countries, Qt::Key_Tab);
    EXPECT_EQ(countries->currentText(), QString::fromUtf8("Österreich"));
    EXPECT_EQ(Locations(), (std::vector<std::string>{"Graz", "Wien"}));

    // Picked from the list, then the text cleared by hand: the list stays, as with nothing chosen at all.
    countries->setFocus();
    countries->lineEdit()->clear();
    QTest::keyClick(countries, Qt::Key_Tab);
    EXPECT_EQ(Locations(), (std::vector<std::string>{"Graz", "Wien"}));
}

TEST_F(CityDialogTest, PickingFromTheDropDownListFiltersAtOnce) {
    Open();
    CCompletingComboBox* countries = dialog_->CountryBox();
    countries->showPopup();
    QAbstractItemView* view = countries->view();
    // The rows have no place to click before the list is shown, so there is no point in going on
    // if it is not.
    ASSERT_TRUE(view->isVisible());
    // Opening the list takes the focus from the box without counting as leaving it.
    EXPECT_TRUE(Child<QRadioButton>("1008")->isChecked());
    // Row 2 of the sorted countries, after Deutschland and Österreich.
    const QModelIndex schweiz = view->model()->index(2, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(schweiz).center());
    EXPECT_EQ(Locations(), std::vector<std::string>{"Z\xFCrich"});
    EXPECT_TRUE(Child<QRadioButton>("1009")->isChecked());
}

// The drop-down list is as wide as its longest entry, not cut to the width of the box.
TEST_F(CityDialogTest, TheDropDownListShowsTheLongestCountryWhole) {
    std::vector<City> cities = kCities;
    cities.push_back({700, "Sarajevo", "Bosnien und Herzegowina", "sonnig", 20});
    cities.push_back({701, "Bangui", "Zentralafrikanische Republik", "Regen", 30});
    Load(cities);
    Open();
    CCompletingComboBox* countries = dialog_->CountryBox();
    countries->setFixedWidth(108);  // the template's width
    QApplication::processEvents();  // the layout takes it
    ASSERT_EQ(countries->width(), 108);
    countries->showPopup();
    QAbstractItemView* view = countries->view();
    ASSERT_TRUE(view->isVisible());
    const QModelIndex longest = view->model()->index(countries->findText("Zentralafrikanische Republik"), 0);
    EXPECT_GE(view->viewport()->width(), view->sizeHintForIndex(longest).width())
        << "box " << countries->width() << ", list " << view->width();
    EXPECT_LE(view->window()->width(), countries->screen()->availableGeometry().width());
    countries->hidePopup();
}

TEST_F(CityDialogTest, BackspaceDoesNotCompleteAndReturnAddsTheTypedEntry) {
    Open();
    CCompletingComboBox* countries = dialog_->CountryBox();
    QTest::keyClicks(countries, "Sch");
    EXPECT_EQ(countries->lineEdit()->text(), "Schweiz");
    QTest::keyClick(countries, Qt::Key_Backspace);  // removes the selected completion
    EXPECT_EQ(countries->lineEdit()->text(), "Sch");
    // "Sc" would match Schweiz again. If Backspace led to completion, the removed letters would
    // come straight back and the text could never be shortened.
    QTest::keyClick(countries, Qt::Key_Backspace);
    EXPECT_EQ(countries->lineEdit()->text(), "Sc");

    // Return reaches the default button too: the new entry is added and the dialog closes.
    countries->lineEdit()->setText("Atlantis");
    QTest::keyClick(countries, Qt::Key_Return);
    EXPECT_NE(countries->findText("Atlantis"), -1);
    EXPECT_EQ(countries->findText("Atlantis"), 0);  // sorted in
}

TEST_F(CityDialogTest, ClickingTheListRightAfterOpeningSwitchesTheRadioButtonsOnly) {
    Open();
    ASSERT_EQ(QApplication::focusWidget(), dialog_->CountryBox());
    // The click takes the focus from the country box, which counts as leaving it and switches the
    // radio buttons. No country was chosen, so the rows are not filtered and row 2 is still
    // München with id 300.
    ClickRow(2);
    EXPECT_TRUE(Child<QRadioButton>("1009")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>("1008")->isChecked());
    EXPECT_EQ(Locations(), kRecordOrder);
    EXPECT_EQ(previews_.back(), 300);
}

TEST_F(CityDialogTest, FahrenheitShowsFAndFahrenheitValues) {
    settings::WriteFlag(settings::kCelsius, false);
    Open();
    EXPECT_EQ(list_->model()->headerData(3, Qt::Horizontal).toString(), "F");
    // DataText computes the value in whole numbers: 21 * 9 / 5 is 37, and 37 + 32 is 69.
    EXPECT_EQ(list_->GetItemText(0, 3), "69");
}

TEST_F(CityDialogTest, WithoutRecordsNothingIsFilledOrPreviewed) {
    // Takes the place of the six records that SetUp loaded, so loading must replace and not add.
    Load({});
    Open();
    EXPECT_EQ(list_->GetItemCount(), 0);
    EXPECT_EQ(dialog_->CountryBox()->count(), 0);
    EXPECT_EQ(list_->GetColumnWidth(0), 130);
    EXPECT_EQ(list_->GetColumnWidth(3), 215);
    // The date shown here comes from the records, so it is empty without them.
    EXPECT_EQ(Child<QLabel>("1027")->text(), "");
    EXPECT_TRUE(previews_.empty());
    EXPECT_EQ(settings::ReadInt(settings::kProgressX), -1);  // no progress window
}

TEST_F(CityDialogTest, APlaceAddedThroughTheSearchBecomesTheDefaultCityAndClosesTheDialog) {
    Open();
    EXPECT_FALSE(dialog_->FindPlaceButton()->isVisible()) << "no finder, no search";
    dialog_.reset();
    finder_ = std::make_unique<SilentFinder>();
    Open();
    ASSERT_TRUE(dialog_->FindPlaceButton()->isVisible());
    // The search box runs modally: the place is added while it is open.
    QTimer::singleShot(0, finder_.get(), [this] { emit finder_->Added(314159); });
    dialog_->FindPlaceButton()->click();
    EXPECT_EQ(settings::ReadInt(settings::kDefaultCity), 314159);
    EXPECT_TRUE(dialog_->PlaceAdded());
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(CityDialogTest, ADefaultCityMissingFromTheDataMarksNoRow) {
    settings::WriteInt(settings::kDefaultCity, 999);
    Open();
    // No record has the id 999. The list then keeps -1 instead of the stored id, and with no city
    // to show there is no preview.
    EXPECT_EQ(list_->GetDefaultCityId(), -1);
    EXPECT_TRUE(previews_.empty());
    EXPECT_EQ(list_->RowFill(0), QColor(192, 255, 192));
    // The city's name is empty, which leaves the blank in front of the rest.
    EXPECT_EQ(Child<QPushButton>("1030")->text(), " als Standardstadt");
}

// Every label and button shows its whole text, in German, English and Polish (the longest translations).
// (The screenshots of docs/screens come from the desktop tests, with the window manager's frame.)
TEST_F(CityDialogTest, TextsFitInEveryLanguage) {
    struct Language {
        int id;
        const char* name;
        const char* button;
    } languages[] = {{1, "de", "Berlin als Standardstadt"},
                     {2, "en", "Berlin as default city"},
                     {8, "pl", "Berlin jako miasto standardowe"}};
    finder_ = std::make_unique<SilentFinder>();  // "Find a place..." shows, and must fit too
    for (const Language& language : languages) {
        settings::WriteInt(settings::kLanguage, language.id);
        Open();
        ASSERT_TRUE(dialog_->FindPlaceButton()->isVisible());
        dialog_->resize(dialog_->size());  // the size it opened with
        QApplication::processEvents();
        EXPECT_EQ(Child<QPushButton>("1030")->text(), language.button);
        for (QAbstractButton* button : dialog_->findChildren<QAbstractButton*>()) {
            EXPECT_GE(button->width(), button->sizeHint().width())
                << language.name << ": " << button->text().toStdString();
        }
        for (QLabel* label : dialog_->findChildren<QLabel*>()) {
            EXPECT_GE(label->width(), label->sizeHint().width())
                << language.name << ": " << label->text().toStdString();
        }
        const QHeaderView* header = list_->header();
        for (int c = 0; c < header->count(); ++c) {
            const QString title = list_->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title))
                << language.name << ": " << title.toStdString();
        }
        dialog_.reset();
        previews_.clear();
    }
}

// The dialog opens wide enough for the fitted columns, within the screen, in every language; the columns
// are fitted to their widest texts as the list's own fitting measures them all.
TEST_F(CityDialogTest, OpensWideEnoughForItsFittedColumnsInEveryLanguage) {
    for (int language : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11}) {
        settings::WriteInt(settings::kLanguage, language);
        const std::string text = citywx_test::SampleCitiesText(language, 2000);
        ASSERT_FALSE(text.empty()) << language;
        store_.Load(text);
        store_.ConvertCharacters();
        Open();
        QApplication::processEvents();  // the layout places the list
        std::vector<int> fitted;
        for (int c = 0; c < list_->GetColumnCount(); ++c) fitted.push_back(list_->GetColumnWidth(c));
        const QRect screen = dialog_->screen()->availableGeometry();
        EXPECT_LE(dialog_->frameGeometry().width(), screen.width()) << language;
        if (list_->header()->length() + 40 < screen.width()) {
            EXPECT_LE(list_->header()->length(), list_->viewport()->width())
                << "language " << language << ": columns " << list_->header()->length() << ", list "
                << list_->viewport()->width();
        }
        list_->AutoSizeColumn(-1);
        for (int c = 0; c < list_->GetColumnCount(); ++c) {
            EXPECT_EQ(fitted[c], list_->GetColumnWidth(c)) << "language " << language << ", column " << c;
        }
        dialog_.reset();
        previews_.clear();
    }
}

// A screen too narrow for the columns: the dialog takes the screen's width, no more.
TEST_F(CityDialogTest, NeverOpensWiderThanTheScreen) {
    std::vector<City> cities = kCities;
    cities.push_back({800, std::string(400, 'W'), "Deutschland", std::string(200, 'M'), 10});
    Load(cities);
    Open();
    QApplication::processEvents();
    EXPECT_LE(dialog_->frameGeometry().width(), dialog_->screen()->availableGeometry().width());
    EXPECT_GT(list_->header()->length(), list_->viewport()->width());
}

// A keyboard user who picked a country gets back to all cities: the radio buttons are one tab stop (the
// checked one), and the arrow keys choose between them.
TEST_F(CityDialogTest, TheRadioButtonsAreReachedByKeyboard) {
    Open();
    CCompletingComboBox* countries = dialog_->CountryBox();
    QTest::keyClicks(countries, "sch");
    QTest::keyClick(countries, Qt::Key_Tab);
    ASSERT_EQ(Locations(), std::vector<std::string>{"Z\xFCrich"});
    ASSERT_TRUE(Child<QRadioButton>("1009")->isChecked());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), countries);
    QTest::keyClick(countries, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), Child<QRadioButton>("1009"));
    Key(Qt::Key_Up);
    EXPECT_TRUE(Child<QRadioButton>("1008")->isChecked());
    EXPECT_EQ(Locations(), kRecordOrder);
    EXPECT_EQ(QApplication::focusWidget(), Child<QRadioButton>("1008"));
    // On from the radio buttons: the country box, as before.
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), countries);
}

// The keyboard's focus rectangle on the default city's row outlines the row and leaves its colour alone.
TEST_F(CityDialogTest, TheFocusRectangleKeepsTheDefaultCitysColour) {
    Open();
    // Into the list by keyboard, so that the style shows the focus; the default city is row 0.
    Child<QCheckBox>("1014")->setFocus();
    Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list_);
    list_->SelectItem(0);
    for (bool selected : {true, false}) {
        if (!selected) list_->selectionModel()->clearSelection();  // still the current row, not selected
        ASSERT_EQ(list_->currentIndex().row(), 0);
        const QImage shot = list_->viewport()->grab().toImage();
        const QRect row = list_->HighlightRect(0);
        const QColor expected = selected ? QColor(112, 177, 219) : QColor(188, 216, 237);
        // The line just inside the rectangle's top edge holds no text.
        int tinted = 0;
        for (int x = row.left() + 2; x < row.right() - 2; ++x) {
            if (shot.pixelColor(x, row.top() + 1) != expected) ++tinted;
        }
        EXPECT_EQ(tinted, 0) << (selected ? "selected" : "current") << ": "
                             << shot.pixelColor(row.left() + 10, row.top() + 1).name().toStdString();
    }
}

// While the list fills, the windows the dialog's modality covers take no input: with exec() (application
// modal) every other window, with open() (window modal) the frog only, shown without modality none.
TEST_F(CityDialogTest, TheFillBlocksTheWindowsTheDialogsModalityCovers) {
    struct ClickCounter : QWidget {
        int clicks = 0;
        void mousePressEvent(QMouseEvent*) override { ++clicks; }
    };
    struct Case {
        const char* name;
        Qt::WindowModality modality;
        int frogClicks, otherClicks;
    } cases[] = {{"application modal", Qt::ApplicationModal, 0, 0},
                 {"window modal", Qt::WindowModal, 0, 1},
                 {"not modal", Qt::NonModal, 1, 1}};
    for (const Case& c : cases) {
        ClickCounter frog;
        frog.setGeometry(600, 400, 186, 333);
        frog.show();
        ClickCounter other;
        other.setGeometry(10, 10, 100, 100);
        other.show();
        CStaedteWetterDlg dialog(&frog, &store_);
        dialog.setWindowModality(c.modality);
        // The first events processed after this are the fill's.
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(&frog, Qt::LeftButton, {}, QPoint(50, 50));
            QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(50, 50));
        });
        dialog.show();
        EXPECT_EQ(frog.clicks, c.frogClicks) << c.name;
        EXPECT_EQ(other.clicks, c.otherClicks) << c.name;
        // Once it is shown, Qt's own modality takes over.
        EXPECT_EQ(dialog.isModal(), c.modality != Qt::NonModal) << c.name;
    }
}

}  // namespace
