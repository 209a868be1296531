#include "options/internet_porxy_prop_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "settings/settings_catalogue.h"

namespace {

QString ReadQString(const settings::TextKey& key) {
    return QString::fromStdString(settings::ReadText(key));
}

void WriteQString(const settings::TextKey& key, const QString& value) {
    settings::WriteText(key, value.toStdString());
}

// Writes a text back as it is stored. A protected value this user cannot unprotect (its key is gone) is kept
// in its stored form rather than replaced by the empty text it reads as.
void WriteBackStoredText(const settings::TextKey& key) {
    const std::string stored = platform::Settings().GetProfileString(key.section, key.key);
    const std::string value = settings::ReadText(key);
    if (!stored.empty() && value.empty()) {
        platform::Settings().WriteProfileString(key.section, key.key, stored);
        return;
    }
    // Reached by a readable value and by an absent key alike; the latter is then stored with what
    // ReadText returned for it.
    settings::WriteText(key, value);
}

QLabel* StaticText(const char* key, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(key), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

CInternetPorxyPropPage::CInternetPorxyPropPage(QWidget* parent)
    : CPropertyPage("104", "Proxyeinstellungen", parent) {
    m_useProxy = new QCheckBox(QStringLiteral("Verbindung durch einen Proxyserver"), this);
    m_useProxy->setObjectName(QStringLiteral("1013"));
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("1018"));
    m_port = new QLineEdit(this);
    m_port->setObjectName(QStringLiteral("1019"));
    m_needsPassword = new QCheckBox(QStringLiteral("Proxyserver benötigt Paßwort"), this);
    m_needsPassword->setObjectName(QStringLiteral("1014"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("1020"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("1021"));
    m_password->setEchoMode(QLineEdit::Password);

    auto* grid = new QGridLayout;
    grid->addWidget(m_useProxy, 0, 0, 1, 3);
    grid->addWidget(StaticText("HTTP Proxy Server", this), 1, 0);
    grid->addWidget(StaticText("Port", this), 1, 2);
    grid->addWidget(m_server, 2, 0);
    grid->addWidget(StaticText(":", this), 2, 1);
    grid->addWidget(m_port, 2, 2);
    grid->setRowMinimumHeight(3, 8);
    grid->addWidget(m_needsPassword, 4, 0, 1, 3);
    grid->addWidget(StaticText("Benutzername / Passwort für den Proxyserver", this), 5, 0, 1, 3);
    grid->addWidget(m_user, 6, 0);
    grid->addWidget(StaticText("/", this), 6, 1);
    grid->addWidget(m_password, 6, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);

    // clicked and textEdited answer the user only, not setChecked or setText, so refilling the
    // fields in UpdateData neither re-enters these handlers nor marks the page modified.
    connect(m_useProxy, &QCheckBox::clicked, this, &CInternetPorxyPropPage::OnProxyClicked);
    connect(m_needsPassword, &QCheckBox::clicked, this, &CInternetPorxyPropPage::OnPasswordClicked);
    for (QLineEdit* edit : {m_server, m_port, m_user, m_password}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
    }
}

CInternetPorxyPropPage::~CInternetPorxyPropPage() = default;

void CInternetPorxyPropPage::OnInitDialog() {
    m_bProxy = settings::ReadFlag(settings::kUseProxy);
    m_bPasswd = settings::ReadFlag(settings::kProxyNeedsPassword);
    // Needs both flags from above and must precede UpdateData(false), which shows the members
    // loaded here.
    EnableStep();
    SetModified();  // so Apply is enabled as soon as this page has been shown
    UpdateData(false);
    TranslateWindow(this);
}

// Matches the enabled fields to the two flags and loads the texts of a group that is on. Loading
// replaces the members, so callers follow with UpdateData(false) to bring the fields in line.
// Switching a group off leaves its loaded flag set.
void CInternetPorxyPropPage::EnableStep() {
    m_server->setEnabled(m_bProxy);
    m_port->setEnabled(m_bProxy);
    m_needsPassword->setEnabled(m_bProxy);
    m_user->setEnabled(m_bPasswd);
    m_password->setEnabled(m_bPasswd);
    if (m_bProxy) {
        m_strServer = ReadQString(settings::kProxyServer);
        m_nPort = settings::ReadInt(settings::kProxyPort);
        m_bServerLoaded = true;
    }
    if (m_bPasswd) {
        m_strPassword = ReadQString(settings::kProxyPassword);
        m_strUser = ReadQString(settings::kProxyUserName);
        m_bAccountLoaded = true;
    }
}

std::optional<int> CInternetPorxyPropPage::ParsePort(const QString& text, QString* message) {
    const QString trimmed = text.trimmed();
    qsizetype digitsFrom = 0;
    if (trimmed.startsWith(QLatin1Char('+')) || trimmed.startsWith(QLatin1Char('-'))) digitsFrom = 1;
    bool isInteger = trimmed.size() > digitsFrom;
    for (qsizetype i = digitsFrom; i < trimmed.size() && isInteger; ++i) {
        isInteger = trimmed[i] >= QLatin1Char('0') && trimmed[i] <= QLatin1Char('9');
    }
    if (!isInteger) {
        if (message) *message = QStringLiteral("Please enter an integer.");
        return std::nullopt;
    }
    bool fits = false;
    const qlonglong value = trimmed.toLongLong(&fits);  // too many digits for any integer: out of range
    if (!fits || value < kMinPort || value > kMaxPort) {
        if (message) {
            *message =
                QStringLiteral("Please enter an integer between %1 and %2.").arg(kMinPort).arg(kMaxPort);
        }
        return std::nullopt;
    }
    return static_cast<int>(value);
}

bool CInternetPorxyPropPage::UpdateData(bool saveAndValidate) {
    if (!saveAndValidate) {
        m_useProxy->setChecked(m_bProxy);
        m_needsPassword->setChecked(m_bPasswd);
        m_server->setText(m_strServer);
        m_port->setText(QString::number(m_nPort));
        m_user->setText(m_strUser);
        m_password->setText(m_strPassword);
        return true;
    }
    m_bProxy = m_useProxy->isChecked();
    m_bPasswd = m_needsPassword->isChecked();
    m_strServer = m_server->text();
    QString message;
    const std::optional<int> port = ParsePort(m_port->text(), &message);
    if (!port) {
        platform::ShowMessage(this, message, {}, platform::MessageButtons::Ok,
                              platform::MessageIcon::Exclamation);
        m_port->setFocus(Qt::OtherFocusReason);
        m_port->selectAll();
        return false;
    }
    m_nPort = *port;
    m_strUser = m_user->text();
    m_strPassword = m_password->text();
    return true;
}

void CInternetPorxyPropPage::OnProxyClicked() {
    UpdateData(true);
    // Has to happen before EnableStep, which then disables the account fields too; the closing
    // UpdateData(false) unticks the password box.
    if (!m_bProxy) m_bPasswd = false;
    EnableStep();
    SetModified();
    UpdateData(false);
}

void CInternetPorxyPropPage::OnPasswordClicked() {
    UpdateData(true);
    EnableStep();
    SetModified();
    UpdateData(false);
}

bool CInternetPorxyPropPage::OnKillActive() {
    return UpdateData(true);
}

bool CInternetPorxyPropPage::OnApply() {
    // Comes before the first write, so a refused port leaves the settings as they were.
    if (!UpdateData(true)) return false;
    settings::WriteFlag(settings::kUseProxy, m_bProxy);
    // Members that were not loaded do not reflect the settings, and storing them could overwrite a
    // saved server. If the page is opened and applied with the proxy off, the flag is false and
    // the else branch writes back what the settings hold.
    if (m_bServerLoaded) {
        WriteQString(settings::kProxyServer, m_strServer);
        settings::WriteInt(settings::kProxyPort, m_nPort);
    } else {
        WriteBackStoredText(settings::kProxyServer);
        settings::WriteInt(settings::kProxyPort, settings::ReadInt(settings::kProxyPort));
    }
    settings::WriteFlag(settings::kProxyNeedsPassword, m_bPasswd);
    // Same rule for the account, tracked separately: with a proxy but no password, the server
    // comes from the members and the account from the settings.
    if (m_bAccountLoaded) {
        WriteQString(settings::kProxyPassword, m_strPassword);
        WriteQString(settings::kProxyUserName, m_strUser);
    } else {
        WriteBackStoredText(settings::kProxyPassword);
        WriteBackStoredText(settings::kProxyUserName);
    }
    return true;
}
