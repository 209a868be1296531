// The options page "Proxyeinstellungen" (template 104): whether downloads go through an HTTP proxy, its
// server and port, and whether it needs an account (user name and password; the password field hides what
// is typed and the password is stored protected). Writes all six values on Apply. Owned by the options
// sheet; user-interface thread.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <optional>

#include "options/property_page.h"

class CInternetPorxyPropPage : public CPropertyPage {
    Q_OBJECT

public:
    static constexpr int kMinPort = 0;
    static constexpr int kMaxPort = 65000;

    explicit CInternetPorxyPropPage(QWidget* parent = nullptr);
    ~CInternetPorxyPropPage() override;

    /// Validates the fields (the port) into the members.
    bool OnKillActive() override;
    /// Writes bPorxy, PorxyServer, PorxyProt, bPorxyPasswd, ProxyPasswd and ProxyUserName. A group of fields
    /// never loaded in this run (its box was off when the page opened and stayed off) writes back what is
    /// stored, so opening the page and pressing OK loses nothing.
    bool OnApply() override;

    /// Members <-> controls. Taking the controls validates the port ("Please enter an integer." or the
    /// range message, focus back to the port) and stops there, keeping the members after it.
    bool UpdateData(bool saveAndValidate);

    /// Enables the fields each box governs and reloads the enabled ones from the settings.
    void EnableStep();

    /// The port text as an integer 0 ... 65000, or the message that refuses it.
    static std::optional<int> ParsePort(const QString& text, QString* message);

    QLineEdit* ServerEdit() const { return m_server; }
    QLineEdit* PortEdit() const { return m_port; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* ProxyCheck() const { return m_useProxy; }
    QCheckBox* PasswordCheck() const { return m_needsPassword; }

    bool m_bProxy = false;
    QString m_strServer;
    int m_nPort = 80;
    bool m_bPasswd = false;
    QString m_strUser;
    QString m_strPassword;

protected:
    void OnInitDialog() override;

private:
    void OnProxyClicked();
    void OnPasswordClicked();

    QCheckBox* m_useProxy = nullptr;       // 1013
    QLineEdit* m_server = nullptr;         // 1018
    QLineEdit* m_port = nullptr;           // 1019
    QCheckBox* m_needsPassword = nullptr;  // 1014
    QLineEdit* m_user = nullptr;           // 1020
    QLineEdit* m_password = nullptr;       // 1021
    bool m_bServerLoaded = false;          // server and port were read from the settings in this run
    bool m_bAccountLoaded = false;         // user name and password were
};
