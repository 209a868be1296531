#include "citywx/place_search_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CPlaceSearchDlg::CPlaceSearchDlg(QWidget* parent, CPlaceFinder& finder, QString language)
    : QDialog(parent), finder_(finder), language_(std::move(language)) {
    setWindowTitle(QStringLiteral("Ort suchen"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Name des Ortes:"), this);
    name_ = new QLineEdit(this);
    name_->setMaxLength(100);
    label->setBuddy(name_);
    suggestions_ = new QListWidget(this);
    suggestions_->setMinimumSize(320, 160);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    add_ = buttons->addButton(QStringLiteral("&Hinzufügen"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("A&bbrechen"), QDialogButtonBox::RejectRole);
    add_->setEnabled(false);
    layout->addWidget(label);
    layout->addWidget(name_);
    layout->addWidget(suggestions_);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    TranslateWindow(this);

    typingPause_.setSingleShot(true);
    typingPause_.setInterval(kTypingPauseMs);
    connect(&typingPause_, &QTimer::timeout, this, [this] {
        const QString name = name_->text().trimmed();
        if (name.size() < kShortestName) return;
        status_->setText(Translator().Translate(QStringLiteral("Suche läuft...")));
        finder_.Search(name, language_);
    });
    connect(name_, &QLineEdit::textEdited, this, &CPlaceSearchDlg::OnTextEdited);
    connect(suggestions_, &QListWidget::currentRowChanged, this,
            [this](int row) { add_->setEnabled(row >= 0 && !adding_); });
    connect(suggestions_, &QListWidget::itemActivated, this, [this] { OnAdd(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CPlaceSearchDlg::OnAdd);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&finder_, &CPlaceFinder::Found, this, &CPlaceSearchDlg::OnFound);
    connect(&finder_, &CPlaceFinder::Failed, this, &CPlaceSearchDlg::OnFailed);
    connect(&finder_, &CPlaceFinder::Added, this, [this](int cityId) {
        cityId_ = cityId;
        QDialog::accept();
    });
}

QString CPlaceSearchDlg::FailureText(CPlaceFinder::Failure failure) const {
    switch (failure) {
        case CPlaceFinder::Failure::kUnreachable:
            return Translator().Translate(
                QStringLiteral("Der Datenserver ist nicht erreichbar, daher kann kein Ort gesucht werden."));
        case CPlaceFinder::Failure::kNoSearch:
            return Translator().Translate(QStringLiteral("Dieser Datenserver kann keine Orte suchen."));
        case CPlaceFinder::Failure::kUnavailable:
            return Translator().Translate(
                QStringLiteral("Die Ortssuche ist gerade nicht verfügbar. Bitte später erneut versuchen."));
        case CPlaceFinder::Failure::kRefused:
            return Translator().Translate(QStringLiteral("Der Ort konnte nicht hinzugefügt werden."));
    }
    return {};
}

void CPlaceSearchDlg::OnTextEdited() {
    if (adding_) return;
    typingPause_.start();
}

void CPlaceSearchDlg::OnFound(const QString& name, const QList<FoundPlace>& places) {
    if (adding_ || name != name_->text().trimmed()) return;  // typed on since: the next answer counts
    suggestions_->clear();
    for (const FoundPlace& place : places) {
        QStringList parts{place.name};
        if (!place.region.isEmpty() && place.region != place.name) parts << place.region;
        if (!place.country.isEmpty()) parts << place.country;
        auto* item = new QListWidgetItem(parts.join(QStringLiteral(", ")), suggestions_);
        item->setData(Qt::UserRole, place.id);
    }
    if (!places.isEmpty()) suggestions_->setCurrentRow(0);
    status_->setText(places.isEmpty()
                         ? Translator().Translate(QStringLiteral("Kein Ort dieses Namens gefunden."))
                         : QString());
}

void CPlaceSearchDlg::OnFailed(CPlaceFinder::Failure failure) {
    adding_ = false;
    name_->setEnabled(true);
    status_->setText(FailureText(failure));
    add_->setEnabled(suggestions_->currentRow() >= 0);
}

void CPlaceSearchDlg::OnAdd() {
    QListWidgetItem* item = suggestions_->currentItem();
    if (!item || adding_) return;
    adding_ = true;
    add_->setEnabled(false);
    name_->setEnabled(false);
    typingPause_.stop();
    finder_.Add(item->data(Qt::UserRole).toLongLong());
}
