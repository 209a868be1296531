// CPlaceSearchDlg: the small search box the city weather dialog opens with "Find a place...": the user types
// part of a place's name, picks one of the suggestions (name, region, country) and adds it with "Add". The
// box asks its finder a moment after the typing stops, adds the chosen place to the data server's cities
// and closes with the new city's id (CityId). Offline, or with a server that cannot search, it says so in one
// sentence and changes nothing. User-interface thread; it borrows the finder.
#pragma once

#include <QDialog>
#include <QTimer>

#include "citywx/place_finder.h"
#include "i18n/dialog_translator.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CPlaceSearchDlg final : public QDialog, public CDialogTranslator {
    Q_OBJECT
public:
    /// How long after the last key press the search starts.
    static constexpr int kTypingPauseMs = 300;
    /// Names shorter than this are not searched (too many places begin with one letter).
    static constexpr int kShortestName = 2;

    /// `language`: the data file language column of the frog's language ("eng", "deu", ...).
    CPlaceSearchDlg(QWidget* parent, CPlaceFinder& finder, QString language);

    /// The city id of the added place once the dialog was accepted; 0 before.
    int CityId() const { return cityId_; }

    QLineEdit* NameEdit() const { return name_; }
    QListWidget* Suggestions() const { return suggestions_; }
    QLabel* Status() const { return status_; }
    QPushButton* AddButton() const { return add_; }

    /// The sentence the box shows for `failure`, in the current language.
    QString FailureText(CPlaceFinder::Failure failure) const;

private:
    void OnTextEdited();
    void OnFound(const QString& name, const QList<FoundPlace>& places);
    void OnFailed(CPlaceFinder::Failure failure);
    void OnAdd();

    CPlaceFinder& finder_;
    const QString language_;
    QLineEdit* name_ = nullptr;
    QListWidget* suggestions_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* add_ = nullptr;
    QTimer typingPause_;
    bool adding_ = false;
    int cityId_ = 0;
};
