#include "links/about_box.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "build_config.h"
#include "links/hyper_link.h"
#include "platform/picture.h"
#include "platform/resources.h"

namespace {

// The template's dialog units in pixels for its font ("MS Sans Serif" 8: 6 x 13 base units).
constexpr int DluX(int x) {
    return x * 3 / 2;
}
constexpr int DluY(int y) {
    return y * 13 / 8;
}

// A resource that is missing or unreadable is not shown.
QPixmap LoadPixmap(platform::ResourceKind kind, int id) {
    return QPixmap::fromImage(platform::LoadResourceImage(kind, QString::number(id)));
}

}  // namespace

QString CAboutBox::LogoUrl() {
    // The web site address followed by "/"; an address that already ends in one keeps it single, since
    // "http://host//" names another page on many servers.
    QString url = QString::fromUtf8(build_config::kProductUrl);
    if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
    return url;
}

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    // This German caption is also the lookup key for TranslateWindow, so a changed wording has to
    // match a key of the translation table to be translated.
    setWindowTitle(QStringLiteral("Über Plimbo..."));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto* upper = new QGroupBox(this);
    auto* icon = new QLabel(upper);
    const QPixmap iconPixmap = LoadPixmap(platform::ResourceKind::Icon, 128);
    if (!iconPixmap.isNull()) {
        icon->setPixmap(iconPixmap.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        setWindowIcon(iconPixmap);
    }
    // Fixed even when no icon was loaded, so the version text beside it keeps its place.
    icon->setFixedSize(DluX(21), DluY(20));
    m_icon = icon;

    m_version = new QLabel(QStringLiteral("Plimbo Version 1.0"), upper);
    m_version->setTextFormat(Qt::PlainText);
    m_version->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_logoLink = new CHyperLink(upper);
    m_logoLink->setObjectName(QStringLiteral("1032"));
    m_logoLink->setAlignment(Qt::AlignCenter);
    m_logoLink->SetPicture(LoadPixmap(platform::ResourceKind::Bitmap, 317));
    m_logoLink->setMinimumSize(DluX(167), DluY(41));

    m_addressLink = new CHyperLink(QString::fromUtf8(build_config::kProductUrl), upper);
    m_addressLink->setObjectName(QStringLiteral("126"));
    m_addressLink->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* upperLayout = new QGridLayout(upper);
    upperLayout->setContentsMargins(DluX(10), DluY(9), DluX(10), DluY(8));
    upperLayout->setHorizontalSpacing(DluX(8));
    upperLayout->addWidget(icon, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    upperLayout->addWidget(m_version, 0, 1, Qt::AlignVCenter);
    upperLayout->setColumnStretch(1, 1);
    // Row 1 holds no widget: it keeps at least 48 pixels between version and logo and, as the one
    // row with a stretch, takes up extra height.
    upperLayout->setRowMinimumHeight(1, DluY(30));
    upperLayout->setRowStretch(1, 1);
    upperLayout->addWidget(m_logoLink, 2, 0, 1, 2, Qt::AlignHCenter);
    upperLayout->setRowMinimumHeight(3, DluY(8));
    upperLayout->addWidget(m_addressLink, 4, 0, 1, 2, Qt::AlignHCenter);

    auto* lower = new QGroupBox(this);
    m_ok = new QPushButton(QStringLiteral("&OK"), lower);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_ok->setMinimumWidth(DluX(32));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(DluX(6), DluY(8), DluX(6), DluY(6));
    // Equal stretches on both sides keep the OK button centred.
    lowerLayout->addStretch(1);
    lowerLayout->addWidget(m_ok);
    lowerLayout->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DluX(1), 0, DluX(1), 0);
    layout->setSpacing(0);
    // With the stretch factor here, added height goes to the upper group while the button group
    // keeps its own.
    layout->addWidget(upper, 1);
    layout->addWidget(lower);
    setMinimumSize(DluX(226), DluY(174));

    // Comes after both links are created, because it calls through their pointers.
    DoDataExchange();
}

CAboutBox::~CAboutBox() = default;

void CAboutBox::DoDataExchange() {
    m_addressLink->PreSubclassWindow();
    m_logoLink->PreSubclassWindow();
}

bool CAboutBox::OnInitDialog() {
    if (m_bInitialised) return true;
    // Set before the work so that a repeated call returns at once. A second pass would look up
    // texts that are already translated as if they were German keys; the dialog therefore keeps
    // the language of its first showing.
    m_bInitialised = true;
    m_logoLink->SetURL(LogoUrl());
    TranslateWindow(this);
    return true;
}

void CAboutBox::setVisible(bool visible) {
    // QDialog's show() and exec() both arrive here, so preparing before the base call means the
    // window first appears with its texts translated. Hiding skips the preparation.
    if (visible) OnInitDialog();
    QDialog::setVisible(visible);
}
