// CStaedteWetterDlg: the modal city weather dialog. It lists every city of the weather data with its
// country, weather condition and temperature, narrows the list to one country, orders it by temperature
// and stores the default city (CStaedteWetterDlg/DefaultCity) the frog acts out. It lives only while it
// runs and borrows the data store. User-interface thread only.
//
// How the frog window opens it (the city command):
//
//     CStaedteWetterDlg dialog(frogWindow, &dataStore);
//     connect(&dialog, &CStaedteWetterDlg::ShowCityRequested, frogWindow, &Frog::ShowCity,
//     Qt::DirectConnection); dialog.exec();
//     // then re-read DefaultCity and show it: that also ends any preview.
//
// ShowCityRequested is the preview: every city the user clicks (and the default city at opening) is sent
// while the dialog runs; nothing is stored by it. Connect it before exec(): the opening sends it.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "i18n/dialog_translator.h"

class CCityWeatherListCtrl;
class CPlaceFinder;
class CCompletingComboBox;
class CWeatherDataStore;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

/// Where the dialog opens beside the frog window: 31 pixels left of the frog's right edge and 125 above its
/// top when the dialog (`dialogWidth` wide) fits left of the right edge of `screen` there; otherwise left of
/// the frog, its right edge 23 pixels into the frog and 70 pixels above its top, kept inside the screen's
/// top and left edge.
QPoint PlaceBesideFrog(const QRect& frog, int dialogWidth, const QRect& screen);

class CStaedteWetterDlg final : public QDialog, public CDataDialogTranslator {
    Q_OBJECT

public:
    /// `parent` is the frog window (it may be null: the dialog then opens where Qt puts it). `dataStore`
    /// must outlive the dialog.
    CStaedteWetterDlg(QWidget* parent, const CWeatherDataStore* dataStore);
    ~CStaedteWetterDlg() override;

    /// Fills the dialog the first time it is shown (exec(), open() or show()), before it becomes visible.
    void setVisible(bool visible) override;
    /// OK ("&Schließen", Return): stores the selected city as the default city, then closes.
    void accept() override;

    /// Offers "Find a place..." with `finder` (borrowed; null hides it): a place the user adds there becomes
    /// the default city and the dialog closes, PlaceAdded() then true. `language` is the data file language
    /// column the finder searches in ("eng", "deu", ...).
    void SetPlaceFinder(CPlaceFinder* finder, const QString& language);
    /// True after the dialog closed because a place was added (the frog fetches new data then).
    bool PlaceAdded() const { return placeAdded_; }
    QPushButton* FindPlaceButton() const { return findButton_; }

    CCityWeatherListCtrl* List() const { return list_; }
    CCompletingComboBox* CountryBox() const { return countryBox_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    /// Show this city in the frog window now (a preview; nothing is stored). Delivered synchronously.
    void ShowCityRequested(int locationId);

private:
    class FillModality;

    void OnFindPlace();
    void OnInitDialog();
    void InsertRecordRow(int row, int record, int defaultCity);
    void RefreshDefaultCityButton(int row);
    void StoreDefaultCity();
    void ShowAllCities();
    void ShowCountry();
    void OnCountryChosen();
    void OnWarmest(bool checked);
    void OnColdest(bool checked);
    void SortByTemperatureBoxes();
    void OnListClickOrFocus();
    void SizeDialog();
    void PlaceDialog();
    void PlaceFrame();

    bool initialised_ = false;
    std::optional<QPoint> framePosition_;  // where the frame goes when the dialog is first shown
    std::string m_strDate;
    // Children of this dialog.
    QRadioButton* allCities_;          // 1008
    QRadioButton* oneCountry_;         // 1009
    CCompletingComboBox* countryBox_;  // 1010
    QCheckBox* warmest_;               // 1013
    QCheckBox* coldest_;               // 1014
    CCityWeatherListCtrl* list_;       // 1005
    QPushButton* defaultButton_;       // 1030
    QPushButton* closeButton_;         // 1
    QPushButton* findButton_;          // "Find a place...", shown with a finder
    CPlaceFinder* finder_ = nullptr;
    QString finderLanguage_;
    bool placeAdded_ = false;
    QLabel* dateText_;  // 1027
};
