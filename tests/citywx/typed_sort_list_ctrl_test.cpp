#include "citywx/typed_sort_list_ctrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "citywx/city_weather_list_ctrl.h"
#include "citywx/column_sort_key.h"

namespace {

// One record for Fill. The location doubles as the key by which a row is found again after a sort,
// so it must be unique within a set; the id becomes the row's item data.
struct Row {
    std::string location;
    std::string country;
    std::string temperature;
    int id;
};

// A shown city list with four columns (text, text, text, integer) and sorting enabled, beside a line edit
// that can take the focus away from it.
class CityListTest : public testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(600, 300);
        list_ = new CCityWeatherListCtrl(window_.get());
        list_->setGeometry(0, 0, 600, 260);
        other_ = new QLineEdit(window_.get());
        other_->setGeometry(0, 270, 100, 20);
        list_->InsertColumn(0, "Ort", 130);
        list_->InsertColumn(1, "Land", 100);
        list_->InsertColumn(2, "Wetterzustand", 140);
        list_->InsertColumn(3, "\u00B0C", 80);
        constexpr std::array<unsigned char, 4> kTypes{0, 0, 0, 2};
        // The codes go by column: 0 sorts as text, 2 as integer. A fatal failure here keeps the
        // test body from running on a list without valid types.
        ASSERT_TRUE(list_->SetColumnTypes(kTypes));
        list_->EnableSort(true);
        list_->SetHighlightExtent(2);
        window_->show();
        // The colour test depends on keyboard focus, which a widget can hold only while its window
        // is active.
        QApplication::setActiveWindow(window_.get());
    }

    // Replaces all rows and keeps the order of the records. Column 2 stays empty; a test that
    // needs text there sets it itself.
    void Fill(const std::vector<Row>& rows) {
        list_->DeleteAllItems();
        for (const Row& row : rows) {
            // The other cells and the item data are set through the row index that InsertItem
            // returns.
            const int r = list_->InsertItem(list_->GetItemCount(), row.location);
            list_->SetItemText(r, 1, row.country);
            list_->SetItemText(r, 3, row.temperature);
            list_->SetItemData(r, row.id);
        }
    }

    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int r = 0; r < list_->GetItemCount(); ++r) texts.push_back(list_->GetItemText(r, column));
        return texts;
    }

    // Every row still carries its own id: the id the fill gave its location.
    void ExpectItemDataFollowRows(const std::vector<Row>& rows) const {
        for (int r = 0; r < list_->GetItemCount(); ++r) {
            const std::string location = list_->GetItemText(r, 0);
            const auto it =
                std::find_if(rows.begin(), rows.end(), [&](const Row& x) { return x.location == location; });
            ASSERT_NE(it, rows.end());
            EXPECT_EQ(list_->GetItemData(r), it->id) << location;
        }
    }

    void ClickHeader(int column, Qt::MouseButton button = Qt::LeftButton) {
        QHeaderView* header = list_->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), button, {}, at);
    }

    std::unique_ptr<QWidget> window_;
    // The window owns both widgets as their Qt parent, so these pointers must not be deleted and
    // are valid only while it lives.
    CCityWeatherListCtrl* list_;
    QLineEdit* other_;
};

const std::vector<Row> kCities = {
    {"Wien", "\xD6sterreich", "14", 233}, {"Berlin", "Deutschland", "21", 182},
    {"athen", "Griechenland", "-5", 7},   {"\xC4ngelholm", "Schweden", "3", 9},
    {"Zug", "Schweiz", "12", 11},
};

TEST_F(CityListTest, HeaderClicksSortAscendingThenToggleAndStartAscendingOnAnotherColumn) {
    Fill(kCities);
    ClickHeader(0);
    // Bytes: capitals, then small letters, then letters with diacritics.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Berlin", "Wien", "Zug", "athen", "\xC4ngelholm"}));
    EXPECT_TRUE(list_->SortAscending());
    ClickHeader(0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"\xC4ngelholm", "athen", "Zug", "Wien", "Berlin"}));
    EXPECT_FALSE(list_->SortAscending());
    ClickHeader(3);
    // As texts the order would be -5, 12, 14, 21, 3. The new column starts ascending although
    // column 0 was last sorted descending.
    EXPECT_EQ(Column(3), (std::vector<std::string>{"-5", "3", "12", "14", "21"}));  // numbers, not texts
    EXPECT_EQ(list_->SortColumn(), 3);
    EXPECT_TRUE(list_->SortAscending());
    ExpectItemDataFollowRows(kCities);
}

TEST_F(CityListTest, SortByColumnRecordsTheSortSoTheNextHeaderClickReverses) {
    Fill(kCities);
    list_->SortByColumn(3, false);
    EXPECT_EQ(Column(3), (std::vector<std::string>{"21", "14", "12", "3", "-5"}));
    // The state left by the call is column 3 descending, so this click flips it to ascending.
    ClickHeader(3);
    EXPECT_EQ(Column(3), (std::vector<std::string>{"-5", "3", "12", "14", "21"}));
    ExpectItemDataFollowRows(kCities);
}

TEST_F(CityListTest, ClicksThatMustNotSortChangeNothing) {
    Fill(kCities);
    const auto before = Column(0);
    ClickHeader(0, Qt::RightButton);
    EXPECT_EQ(Column(0), before);
    // -1 stands for no sort so far; the right click has not recorded one.
    EXPECT_EQ(list_->SortColumn(), -1);

    list_->EnableSort(false);
    ClickHeader(0);
    // Disabling covers the direct call as well as the header click.
    list_->SortByColumn(0, true);
    EXPECT_EQ(Column(0), before);

    list_->EnableSort(true);
    // Type 7 is refused. After that a header click leaves the order alone, so the types set in
    // SetUp no longer sort the list.
    constexpr std::array<unsigned char, 2> kInvalid{0, 7};
    EXPECT_FALSE(list_->SetColumnTypes(kInvalid));
    ClickHeader(0);
    EXPECT_EQ(Column(0), before);
}

TEST_F(CityListTest, TiesKeepTheirOrderInBothDirections) {
    std::vector<Row> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({"City " + std::to_string(i), "X", std::to_string(i % 3), 100 + i});
    Fill(rows);
    list_->SortByColumn(3, true);
    std::vector<int> ids;
    for (int r = 0; r < list_->GetItemCount(); ++r) ids.push_back(list_->GetItemData(r));
    std::vector<int> expected;
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < 40; ++i) {
            if (i % 3 == t) expected.push_back(100 + i);
        }
    }
    EXPECT_EQ(ids, expected);

    // Descending from the record order: temperature 2 first, ties still in record order.
    Fill(rows);
    list_->SortByColumn(3, false);
    ids.clear();
    for (int r = 0; r < list_->GetItemCount(); ++r) ids.push_back(list_->GetItemData(r));
    expected.clear();
    for (int t = 2; t >= 0; --t) {
        for (int i = 0; i < 40; ++i) {
            if (i % 3 == t) expected.push_back(100 + i);
        }
    }
    EXPECT_EQ(ids, expected);
}

TEST_F(CityListTest, SelectionStaysWithItsRowThroughASort) {
    Fill(kCities);
    list_->SelectItem(1);  // Berlin
    // Berlin has the highest temperature and moves from row 1 to the last row, so a selection kept
    // by position would now name another city.
    list_->SortByColumn(3, true);
    ASSERT_GE(list_->GetFirstSelectedItem(), 0);
    EXPECT_EQ(list_->GetItemText(list_->GetFirstSelectedItem(), 0), "Berlin");
    list_->SelectItem(-1);
    EXPECT_EQ(list_->GetFirstSelectedItem(), -1);
}

// A selection that is shown wins over the default city, and the default city over the striping by
// position. A selected default city has a colour of its own.
TEST_F(CityListTest, RowColoursFollowPositionsDefaultCityAndFocus) {
    const QColor green(192, 255, 192), defaultBlue(188, 216, 237), selectedDefault(112, 177, 219);
    const QColor window = list_->palette().color(QPalette::Active, QPalette::Base);
    const QColor highlight = list_->palette().color(QPalette::Active, QPalette::Highlight);
    Fill(kCities);
    list_->SetDefaultCityId(182);  // Berlin, row 1
    EXPECT_EQ(list_->RowFill(0), green);
    EXPECT_EQ(list_->RowFill(1), defaultBlue);
    EXPECT_EQ(list_->RowFill(2), green);
    EXPECT_EQ(list_->RowFill(3), window);

    list_->SortByColumn(3, false);  // 21 Berlin, 14 Wien, 12 Zug, 3, -5
    EXPECT_EQ(list_->GetItemText(0, 0), "Berlin");
    EXPECT_EQ(list_->RowFill(0), defaultBlue);
    EXPECT_EQ(list_->RowFill(1), window);  // Wien was green at row 0; parity follows the position
    EXPECT_EQ(list_->RowFill(2), green);

    list_->setFocus();
    // Without the focus the selection colours below would fail for a reason that lies outside the
    // colour logic.
    ASSERT_TRUE(list_->hasFocus());
    list_->SelectItem(0);
    EXPECT_EQ(list_->RowFill(0), selectedDefault);
    list_->SelectItem(2);
    EXPECT_EQ(list_->RowFill(2), highlight);

    // Without the focus the selection shows no highlight, and it comes back with the focus.
    other_->setFocus();
    ASSERT_FALSE(list_->hasFocus());
    EXPECT_EQ(list_->RowFill(2), green);
    list_->setFocus();
    EXPECT_EQ(list_->RowFill(2), highlight);
    list_->SetShowSelectionAlways(true);
    other_->setFocus();
    EXPECT_EQ(list_->RowFill(2), highlight);
}

// Extent 2 spans the viewport, 1 the sum of the columns, and 0 the text with one space on either
// side, limited to the cell. The setter returns the previous extent, also when it ignores the new
// one.
TEST_F(CityListTest, HighlightExtents) {
    Fill(kCities);
    EXPECT_EQ(list_->SetHighlightExtent(3), 2);  // ignored
    EXPECT_EQ(list_->HighlightExtent(), 2);
    const int viewportWidth = list_->viewport()->width();
    EXPECT_EQ(list_->HighlightRect(0).left(), 0);
    EXPECT_EQ(list_->HighlightRect(0).width(), viewportWidth);

    EXPECT_EQ(list_->SetHighlightExtent(1), 2);
    EXPECT_EQ(list_->HighlightRect(0).width(), 130 + 100 + 140 + 80);

    list_->SetHighlightExtent(0);
    const int space = list_->fontMetrics().horizontalAdvance(' ');
    EXPECT_EQ(list_->HighlightRect(0).width(), list_->fontMetrics().horizontalAdvance("Wien") + 2 * space);
    list_->setColumnWidth(0, 10);  // narrower than the text: the cell
    EXPECT_EQ(list_->HighlightRect(0).width(), 10);
}

TEST_F(CityListTest, PaintsRowFillsToTheRightEdgeAndEllipsisInsideTheCell) {
    Fill({{"A city whose name is far too long for its column of the list", "Land", "1", 1},
          {"B", "L", "2", 2}});
    list_->setColumnWidth(0, 80);
    const QImage image = list_->viewport()->grab().toImage();
    const QRect row0 = list_->visualRect(list_->model()->index(0, 0));
    const int y = row0.center().y();
    // Row 0 is green up to the right edge (extent 2), beyond every column.
    EXPECT_EQ(QColor(image.pixel(image.width() - 2, y)), QColor(192, 255, 192));
    // The long name is cut inside its cell: the gap at the start of column 1 stays the row's fill.
    const int space = list_->fontMetrics().horizontalAdvance(' ');
    for (int x = 80 - 2 * space + 1; x < 80 + 2 * space - 1; ++x) {
        for (int yy = row0.top() + 1; yy < row0.bottom(); ++yy) {
            ASSERT_EQ(QColor(image.pixel(x, yy)), QColor(192, 255, 192)) << x << "," << yy;
        }
    }
    // And the cell does show text up to close to its end (the ellipsis).
    bool inked = false;
    for (int x = 80 - 2 * space - 12; x < 80 - 2 * space; ++x) {
        for (int yy = row0.top(); yy <= row0.bottom(); ++yy)
            inked |= QColor(image.pixel(x, yy)) != QColor(192, 255, 192);
    }
    EXPECT_TRUE(inked);
}

TEST_F(CityListTest, AutoSizeFitsTheWidestTextOrTitleAndGivesColumnZeroFiveMore) {
    Fill(kCities);
    list_->SetItemText(0, 2, "Sonne");
    const int space = list_->fontMetrics().horizontalAdvance(' ');
    const QFontMetrics metrics = list_->fontMetrics();
    const QHeaderView* header = list_->header();
    list_->AutoSizeColumn(-1);
    EXPECT_EQ(list_->GetColumnWidth(0),
              metrics.horizontalAdvance(QString::fromLatin1("\xC4ngelholm")) + 3 * space + 5);
    EXPECT_EQ(list_->GetColumnWidth(1), metrics.horizontalAdvance("Griechenland") + 4 * space);
    // "Wetterzustand" is wider than "Sonne": the title decides.
    EXPECT_GT(header->sectionSizeHint(2), metrics.horizontalAdvance("Sonne") + 4 * space);
    EXPECT_EQ(list_->GetColumnWidth(2), header->sectionSizeHint(2));
    list_->setColumnWidth(1, 300);
    list_->SetItemText(0, 3, "-123456789012");
    list_->AutoSizeColumn(3);
    EXPECT_EQ(list_->GetColumnWidth(1), 300);
    EXPECT_EQ(list_->GetColumnWidth(3), metrics.horizontalAdvance("-123456789012") + 4 * space);
}

TEST(TypedSortListCtrl, DrawsEvenRowsPaleYellow) {
    CTypedSortListCtrl list;
    list.InsertColumn(0, "A", 50);
    list.InsertItem(0, "x");
    list.InsertItem(1, "y");
    EXPECT_EQ(list.RowFill(0), QColor(255, 255, 153));
    EXPECT_EQ(list.RowFill(1), list.palette().color(QPalette::Active, QPalette::Base));
    // Reading a row that does not exist yields an empty text, and writing to a missing column
    // reports false.
    EXPECT_EQ(list.GetItemText(5, 0), "");
    EXPECT_FALSE(list.SetItemText(0, 3, "z"));
}

}  // namespace
