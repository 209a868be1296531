#include "citywx/staedte_wetter_dlg.h"

#include "citywx/place_search_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "citywx/city_weather_list_ctrl.h"
#include "citywx/column_sort_key.h"
#include "citywx/completing_combo_box.h"
#include "citywx/work_progress_wnd.h"
#include "i18n/translator.h"
#include "settings/settings_catalogue.h"
#include "weather/display_text.h"
#include "weather/weather_data_store.h"

namespace {

constexpr int kTemperatureColumn = 3;
// Template 130 is 305 x 231 dialog units; in its 8-point font a unit is 1.5 x 1.625 pixels.
constexpr QSize kTemplateSize(458, 375);
// What the window manager's frame may add to the dialog's width.
constexpr int kFrameAllowance = 16;

// The locale of a user-interface language: the countries are named in it and sorted by its alphabet.
QLocale LocaleOfLanguage(int language) {
    switch (language) {
        case kGerman:
            return QLocale(QLocale::German);
        case kFrench:
            return QLocale(QLocale::French);
        case kItalian:
            return QLocale(QLocale::Italian);
        case kCzech:
            return QLocale(QLocale::Czech);
        case kSpanish:
            return QLocale(QLocale::Spanish);
        case kPolish:
            return QLocale(QLocale::Polish);
        case kHungarian:
            return QLocale(QLocale::Hungarian);
        case kDutch:
            return QLocale(QLocale::Dutch);
        case kDanish:
            return QLocale(QLocale::Danish);
        case kPortuguese:
            return QLocale(QLocale::Portuguese);
        default:
            return QLocale(QLocale::English);
    }
}

// Whether `window` is the dialog or one of the windows it owns (the progress window of the fill).
bool IsInside(const QWidget* window, const QWidget* dialog) {
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (w == dialog) return true;
    }
    return false;
}

// The input a modal dialog keeps from the windows it blocks.
bool IsUserInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
            return true;
        case QEvent::Close:
            return event.spontaneous();  // the window manager's close box; close() itself still works
        default:
            return false;
    }
}

}  // namespace

// While a modal dialog fills itself it is not shown yet, so Qt does not block the windows it will block; the
// fill processes events (the progress window) and without this the frog would take clicks and keys meanwhile:
// its Escape would close it, its city button open a second dialog. For the time of the fill this keeps the
// user's input from every window the dialog's modality covers (application-modal: all but the dialog and the
// windows it owns; window-modal: the windows it stands above). The progress window sees an Escape before
// this filter drops it, so Escape still cancels the fill and does nothing else.
class CStaedteWetterDlg::FillModality final : public QObject {
public:
    FillModality(QWidget* dialog, Qt::WindowModality modality) : dialog_(dialog), modality_(modality) {
        qApp->installEventFilter(this);
    }
    ~FillModality() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsUserInput(*event) || !watched->isWidgetType()) return false;
        return IsBlocked(static_cast<QWidget*>(watched)->window());
    }

private:
    bool IsBlocked(const QWidget* window) const {
        if (IsInside(window, dialog_)) return false;
        if (modality_ == Qt::ApplicationModal) return true;
        // Window-modal: the windows above the dialog in its parent chain.
        for (const QWidget* w = dialog_->parentWidget(); w; w = w->parentWidget()) {
            if (w->window() == window) return true;
        }
        return false;
    }

    QWidget* dialog_;
    Qt::WindowModality modality_;
};

namespace {

// The columns' widest texts, measured row by row as the fill inserts them. The countries, conditions and
// temperatures repeat: each different text of those columns is measured once.
class ColumnTextWidths {
public:
    explicit ColumnTextWidths(CTypedSortListCtrl& list)
        : list_(list), widest_(list.GetColumnCount(), 0), measured_(list.GetColumnCount()) {}

    void AddRow(int row) {
        for (int column = 0; column < static_cast<int>(widest_.size()); ++column) {
            const std::string text = list_.GetItemText(row, column);
            if (text.empty()) continue;
            int width;
            if (column == 0) {
                width = list_.TextWidth(text);  // the locations hardly repeat
            } else {
                auto [known, added] = measured_[column].try_emplace(text, 0);
                if (added) known->second = list_.TextWidth(text);
                width = known->second;
            }
            widest_[column] = std::max(widest_[column], width);
        }
    }

    void FitColumns() {
        list_.SetRedraw(false);
        for (int column = 0; column < static_cast<int>(widest_.size()); ++column)
            list_.FitColumn(column, widest_[column]);
        list_.SetRedraw(true);
    }

private:
    CTypedSortListCtrl& list_;
    std::vector<int> widest_;
    std::vector<std::unordered_map<std::string, int>> measured_;
};

QGroupBox* Frame(QWidget* parent) {
    auto* box = new QGroupBox(parent);
    box->setFlat(false);
    return box;
}

}  // namespace

QPoint PlaceBesideFrog(const QRect& frog, int dialogWidth, const QRect& screen) {
    // Right edges as the frog's rectangle reads them: one past the last pixel.
    const int frogRight = frog.left() + frog.width();
    const int screenRight = screen.left() + screen.width();
    // Example with a dialog 458 wide on a screen from 0 to 1920: a frog at left 800 and 200 wide
    // has its right edge at 1000; 969 <= 1462, so the dialog opens at x 969.
    if (frogRight - 31 <= screenRight - dialogWidth) return {frogRight - 31, frog.top() - 125};
    // With the frog at left 1600 instead, 1769 exceeds 1462 and x becomes 1600 - 458 + 23 = 1165.
    // On a screen 800 wide a frog at left 300 would give -135, which the max brings back to 0.
    return {std::max(screen.left(), frog.left() - dialogWidth + 23), std::max(screen.top(), frog.top() - 70)};
}

CStaedteWetterDlg::CStaedteWetterDlg(QWidget* parent, const CWeatherDataStore* dataStore) : QDialog(parent) {
    m_pDataStore = dataStore;
    setObjectName(QStringLiteral("130"));
    setWindowTitle(QStringLiteral("Städtewetter..."));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    QGroupBox* cities = Frame(this);
    allCities_ = new QRadioButton(QStringLiteral("Alle Städte von A bis Z"), cities);
    allCities_->setObjectName(QStringLiteral("1008"));
    oneCountry_ = new QRadioButton(QStringLiteral("Nur Städte aus"), cities);
    oneCountry_->setObjectName(QStringLiteral("1009"));
    countryBox_ = new CCompletingComboBox(cities);
    countryBox_->setObjectName(QStringLiteral("1010"));
    countryBox_->setMinimumWidth(108);
    countryBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* citiesLayout = new QGridLayout(cities);
    citiesLayout->setContentsMargins(6, 4, 6, 4);
    citiesLayout->setVerticalSpacing(2);
    citiesLayout->addWidget(allCities_, 0, 0, 1, 2);
    citiesLayout->addWidget(oneCountry_, 1, 0);
    citiesLayout->addWidget(countryBox_, 1, 1);
    citiesLayout->setColumnStretch(1, 1);

    QGroupBox* order = Frame(this);
    warmest_ = new QCheckBox(QStringLiteral("Die wärmsten Städte"), order);
    warmest_->setObjectName(QStringLiteral("1013"));
    coldest_ = new QCheckBox(QStringLiteral("Die kältesten Städte"), order);
    coldest_->setObjectName(QStringLiteral("1014"));
    auto* orderLayout = new QVBoxLayout(order);
    orderLayout->setContentsMargins(6, 4, 6, 4);
    orderLayout->setSpacing(2);
    orderLayout->addWidget(warmest_);
    orderLayout->addWidget(coldest_);

    auto* dateLabel = new QLabel(QStringLiteral("Datum:"), this);
    dateText_ = new QLabel(QStringLiteral("<Datum>"), this);
    dateText_->setObjectName(QStringLiteral("1027"));
    dateText_->setTextFormat(Qt::PlainText);

    list_ = new CCityWeatherListCtrl(this);
    list_->setObjectName(QStringLiteral("1005"));

    QGroupBox* buttons = Frame(this);
    defaultButton_ = new QPushButton(QStringLiteral(" als Standardstadt"), buttons);
    defaultButton_->setObjectName(QStringLiteral("1030"));
    closeButton_ = new QPushButton(QStringLiteral("&Schließen"), buttons);
    closeButton_->setObjectName(QStringLiteral("1"));
    closeButton_->setDefault(true);
    findButton_ = new QPushButton(QStringLiteral("Ort &suchen..."), buttons);
    findButton_->setAutoDefault(false);
    findButton_->hide();
    defaultButton_->setMinimumWidth(330);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(18, 8, 18, 8);
    buttonsLayout->addWidget(defaultButton_, 1);
    buttonsLayout->addSpacing(6);
    buttonsLayout->addWidget(findButton_);
    buttonsLayout->addWidget(closeButton_);

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(cities, 196);
    top->addWidget(order, 105);
    auto* dateLine = new QHBoxLayout;
    dateLine->setContentsMargins(4, 0, 0, 0);
    dateLine->setSpacing(8);
    dateLine->addWidget(dateLabel);
    dateLine->addWidget(dateText_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addLayout(dateLine);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);

    // The radio buttons are one tab stop, before the country box (the focus still starts there): Tab reaches
    // the checked one, the arrow keys choose the other; a keyboard user gets back to all cities.
    setTabOrder(allCities_, oneCountry_);
    setTabOrder(oneCountry_, countryBox_);
    setTabOrder(countryBox_, warmest_);
    setTabOrder(warmest_, coldest_);
    setTabOrder(coldest_, list_);
    setTabOrder(list_, defaultButton_);
    setTabOrder(defaultButton_, findButton_);
    setTabOrder(findButton_, closeButton_);

    connect(allCities_, &QRadioButton::clicked, this, &CStaedteWetterDlg::ShowAllCities);
    connect(oneCountry_, &QRadioButton::clicked, this, &CStaedteWetterDlg::ShowCountry);
    connect(countryBox_, &QComboBox::activated, this, &CStaedteWetterDlg::OnCountryChosen);
    connect(countryBox_, &CCompletingComboBox::FocusLost, this, &CStaedteWetterDlg::OnCountryChosen);
    connect(warmest_, &QCheckBox::clicked, this, &CStaedteWetterDlg::OnWarmest);
    connect(coldest_, &QCheckBox::clicked, this, &CStaedteWetterDlg::OnColdest);
    connect(list_, &CTypedSortListCtrl::ItemClicked, this, &CStaedteWetterDlg::OnListClickOrFocus);
    connect(list_, &CTypedSortListCtrl::FocusGained, this, &CStaedteWetterDlg::OnListClickOrFocus);
    connect(list_, &CTypedSortListCtrl::ItemDoubleClicked, this, &CStaedteWetterDlg::StoreDefaultCity);
    connect(list_, &CTypedSortListCtrl::ReturnPressed, this, &CStaedteWetterDlg::StoreDefaultCity);
    connect(defaultButton_, &QPushButton::clicked, this, &CStaedteWetterDlg::StoreDefaultCity);
    connect(closeButton_, &QPushButton::clicked, this, &CStaedteWetterDlg::accept);
    connect(findButton_, &QPushButton::clicked, this, &CStaedteWetterDlg::OnFindPlace);
}

void CStaedteWetterDlg::SetPlaceFinder(CPlaceFinder* finder, const QString& language) {
    finder_ = finder;
    finderLanguage_ = language;
    findButton_->setVisible(finder != nullptr);
}

void CStaedteWetterDlg::OnFindPlace() {
    if (!finder_) return;
    CPlaceSearchDlg search(this, *finder_, finderLanguage_);
    if (search.exec() != QDialog::Accepted || search.CityId() <= 0) return;
    // The new city is not in this data yet: it is stored as the default city as it is, and the frog fetches
    // the data that has it.
    settings::WriteInt(settings::kDefaultCity, search.CityId());
    placeAdded_ = true;
    QDialog::accept();
}

CStaedteWetterDlg::~CStaedteWetterDlg() {
    // The children outlive this class's part of the object: a focus change while they go (the country box
    // losing the focus) must not reach the handlers here any more.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void CStaedteWetterDlg::setVisible(bool visible) {
    if (visible && !initialised_) {
        initialised_ = true;
        // exec() and open() make the dialog modal only once it is shown: the fill runs under the same rule.
        std::unique_ptr<FillModality> modality;
        if (isModal()) modality = std::make_unique<FillModality>(this, windowModality());
        OnInitDialog();
        QDialog::setVisible(visible);
        return;
    }
    QDialog::setVisible(visible);
}

void CStaedteWetterDlg::OnInitDialog() {
    dateText_->setText(QString::fromStdString(m_strDate));
    TranslateWindow(this);

    const CTranslator& translator = Translator();
    list_->InsertColumn(0, translator.Translate(QStringLiteral("Ort")), 130);
    list_->InsertColumn(1, translator.Translate(QStringLiteral("Land")), 100);
    list_->InsertColumn(2, translator.Translate(QStringLiteral("Wetterzustand")), 140);
    list_->InsertColumn(kTemperatureColumn,
                        settings::ReadFlag(settings::kCelsius) ? QStringLiteral("°C") : QStringLiteral("F"),
                        215);
    constexpr std::array<unsigned char, 4> kTypes{kColumnText, kColumnText, kColumnText, kColumnInteger};
    if (list_->SetColumnTypes(kTypes)) list_->EnableSort(true);
    list_->SetHighlightExtent(2);

    const int count = m_pDataStore ? m_pDataStore->GetCount() : 0;
    const int defaultCity = settings::ReadInt(settings::kDefaultCity);
    countryBox_->SetSortLocale(LocaleOfLanguage(CTranslator::CurrentLanguage()));
    if (count > 0) {
        m_strDate = m_pDataStore->GetDate();
        CWorkProgressWnd progress(this, QString(), false);
        progress.SetRange(0, count, 1);
        progress.SetMessage(translator.Translate(QStringLiteral("Sortiere Wetterdaten")));
        // The columns are measured as the rows go in, between the steps that keep events flowing, so that
        // fitting them afterwards measures nothing (all cells at once took 0.7 s for 60 000 cities).
        ColumnTextWidths widths(*list_);
        // Every record goes in, cancelled or not: Escape only hides the window.
        for (int i = 0; i < count; ++i) {
            progress.Step();
            progress.PumpPendingMessages(true);
            InsertRecordRow(i, i, defaultCity);
            widths.AddRow(i);
            const std::string country = m_pDataStore->GetCountry(i);
            if (!countryBox_->HasString(country)) countryBox_->AddString(country);
        }
        widths.FitColumns();
    }

    allCities_->setChecked(true);
    SizeDialog();
    PlaceDialog();
    // Right after the fill the row of a record has the record's index.
    if (m_pDataStore) {
        const int row = m_pDataStore->FindLocationId(list_->GetDefaultCityId());
        if (row >= 0) RefreshDefaultCityButton(row);
    }
    dateText_->setText(DataTextToQString(m_strDate));
    countryBox_->setFocus();
}

void CStaedteWetterDlg::InsertRecordRow(int row, int record, int defaultCity) {
    // The list clamps a row beyond its end, so the remaining cells and the item data go to the
    // index it returns, not to the one asked for.
    row = list_->InsertItem(row, m_pDataStore->GetLocation(record));
    list_->SetItemText(row, 1, m_pDataStore->GetCountry(record));
    list_->SetItemText(row, 2, m_pDataStore->GetCondition(record));
    list_->SetItemText(row, kTemperatureColumn, m_pDataStore->GetTemperature(record));
    const int id = m_pDataStore->GetLocationId(record);
    list_->SetItemData(row, id);
    // Marks the stored default city while its row is built. If no record has that id, the list's
    // default city is left as it was.
    if (id == defaultCity) list_->SetDefaultCityId(id);
}

void CStaedteWetterDlg::SizeDialog() {
    QSize size = kTemplateSize.expandedTo(minimumSizeHint());
    // Wide enough for the fitted columns beside the list's frame, its scroll bar and the layout's margins.
    const QMargins margins = layout()->contentsMargins();
    const int wanted = list_->header()->length() + 2 * list_->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_) + margins.left() +
                       margins.right();
    // Within the screen, with room for the frame the window manager adds.
    const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
    const int screenWidth = shown ? shown->availableGeometry().width() : 1024;
    size.setWidth(std::max(size.width(), std::min(wanted, screenWidth - kFrameAllowance)));
    resize(size);
}

void CStaedteWetterDlg::PlaceDialog() {
    const QWidget* frog = parentWidget();
    if (!frog) return;
    const QScreen* screen = frog->screen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QPoint place = PlaceBesideFrog(frog->frameGeometry(), frameGeometry().width(), screenRect);
    move(place);
    // The frame belongs there, not the client area. But the window exists already (the progress window of the
    // fill stood above it), and QWidget::move places a created window's client area, as long as its frame is
    // not known: once the window manager has framed it, the frame is moved there (PlaceFrame).
    framePosition_ = place;
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
}

bool CStaedteWetterDlg::event(QEvent* event) {
    if (framePosition_ && (event->type() == QEvent::Paint || event->type() == QEvent::Move)) PlaceFrame();
    return QDialog::event(event);
}

bool CStaedteWetterDlg::eventFilter(QObject* watched, QEvent* event) {
    // The window is exposed once the window manager has framed and mapped it.
    if (framePosition_ && watched == windowHandle() && event->type() == QEvent::Expose) PlaceFrame();
    return QDialog::eventFilter(watched, event);
}

void CStaedteWetterDlg::PlaceFrame() {
    QWindow* window = windowHandle();
    if (!window || !isVisible()) return;
    // The frame as the window system has it now (the widget's own record of it may lag behind).
    const QMargins frame = window->frameMargins();
    if (frame.left() == 0 && frame.top() == 0) return;  // not framed (yet, or ever: no window manager)
    const QPoint client = *std::exchange(framePosition_, {}) + QPoint(frame.left(), frame.top());
    if (geometry().topLeft() != client) setGeometry(QRect(client, size()));
}

void CStaedteWetterDlg::RefreshDefaultCityButton(int row) {
    // The translated part keeps its leading space, so a row for Berlin reads "Berlin als
    // Standardstadt" in German.
    defaultButton_->setText(DataTextToQString(list_->GetItemText(row, 0)) +
                            Translator().Translate(QStringLiteral(" als Standardstadt")));
    emit ShowCityRequested(list_->GetItemData(row));
}

void CStaedteWetterDlg::StoreDefaultCity() {
    const int row = list_->GetFirstSelectedItem();
    // With nothing selected the stored default city stays as it is; accept() relies on this when
    // the user closes without choosing.
    if (row < 0) return;
    const int id = list_->GetItemData(row);
    list_->SetDefaultCityId(id);
    list_->viewport()->update();
    settings::WriteInt(settings::kDefaultCity, id);
}

void CStaedteWetterDlg::accept() {
    // Runs before the base class closes the dialog, while the selection can still be read. Escape
    // goes through reject() and does not store the selection.
    StoreDefaultCity();
    QDialog::accept();
}

void CStaedteWetterDlg::SortByTemperatureBoxes() {
    // With neither box ticked the rows keep the order in which they were inserted.
    if (coldest_->isChecked()) {
        list_->SortByColumn(kTemperatureColumn, true);
    } else if (warmest_->isChecked()) {
        list_->SortByColumn(kTemperatureColumn, false);
    }
}

void CStaedteWetterDlg::ShowAllCities() {
    if (!m_pDataStore) return;
    // Painting is off until the rows are complete and sorted. The return above must stay ahead of
    // this line, or the list would remain frozen.
    list_->SetRedraw(false);
    list_->DeleteAllItems();
    // Read again on each rebuild, since StoreDefaultCity may have changed it after the dialog
    // opened.
    const int defaultCity = settings::ReadInt(settings::kDefaultCity);
    const int count = m_pDataStore->GetCount();
    for (int i = 0; i < count; ++i) InsertRecordRow(i, i, defaultCity);
    SortByTemperatureBoxes();
    list_->SetRedraw(true);
}

void CStaedteWetterDlg::ShowCountry() {
    if (!m_pDataStore) return;
    // What the box shows decides, not the entry last completed: typing on after a completion ("z" completed,
    // then "z" again reads "Zz") leaves that entry current while the field names something else.
    const QString shown = countryBox_->currentText();
    if (shown.isEmpty()) return;
    int entry = countryBox_->findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (entry < 0) entry = countryBox_->findText(shown, Qt::MatchFixedString);
    // A text that names no country lists no city.
    std::string country;
    if (entry >= 0) {
        country = countryBox_->EntryText(entry);
        if (countryBox_->currentIndex() != entry ||
            countryBox_->currentText() != countryBox_->itemText(entry)) {
            countryBox_->setCurrentIndex(entry);  // the country in the entry's spelling
        }
    }
    list_->DeleteAllItems();
    const int defaultCity = settings::ReadInt(settings::kDefaultCity);
    const int count = m_pDataStore->GetCount();
    for (int i = 0; i < count; ++i) {
        if (!country.empty() && m_pDataStore->GetCountry(i) == country) InsertRecordRow(0, i, defaultCity);
    }
    list_->SetRedraw(false);
    SortByTemperatureBoxes();
    list_->SetRedraw(true);
}

void CStaedteWetterDlg::OnCountryChosen() {
    ShowCountry();
    oneCountry_->setChecked(true);
    // Comes after checking the other button, because Qt ignores setChecked(false) on the checked
    // button of an exclusive pair.
    allCities_->setChecked(false);
}

void CStaedteWetterDlg::OnWarmest(bool checked) {
    // Unticking leaves the rows as they are; the next rebuild then skips the temperature sort.
    if (!checked) return;
    list_->SetRedraw(false);
    coldest_->setChecked(false);
    list_->SortByColumn(kTemperatureColumn, false);
    list_->SetRedraw(true);
}

void CStaedteWetterDlg::OnColdest(bool checked) {
    if (!checked) return;
    list_->SetRedraw(false);
    warmest_->setChecked(false);
    // True means ascending, so the lowest temperature comes first; OnWarmest passes false for the
    // opposite.
    list_->SortByColumn(kTemperatureColumn, true);
    list_->SetRedraw(true);
}

void CStaedteWetterDlg::OnListClickOrFocus() {
    // Focus can arrive with no row selected; the button and the preview then stay unchanged.
    const int row = list_->GetFirstSelectedItem();
    if (row >= 0) RefreshDefaultCityButton(row);
}
