// The About box (template 100): the program icon, the product name and version, the logo and the product
// web site's address, both links that open the web site. Its texts are German keys translated when it opens.
// The frog window's About commands run it modally and wait:
//
//     CAboutBox about(frogWindow);
//     about.exec();
//
// User-interface thread.
#pragma once

#include <QDialog>

#include "i18n/dialog_translator.h"

class CHyperLink;
class QLabel;
class QPushButton;

class CAboutBox : public QDialog, public CDialogTranslator {
    Q_OBJECT

public:
    explicit CAboutBox(QWidget* parent = nullptr);
    ~CAboutBox() override;

    /// The logo link's address := LogoUrl(); translates the caption, the version text and
    /// OK. Runs once, when the box is first shown.
    bool OnInitDialog();

    /// The logo's address: the product web site address ending in one "/".
    static QString LogoUrl();

    CHyperLink* AddressLink() const { return m_addressLink; }
    CHyperLink* LogoLink() const { return m_logoLink; }

public:
    /// Initialises before the first show, so that the window is sized for the translated texts.
    void setVisible(bool visible) override;

private:
    /// Binds the two links to their controls (their address, font, size and tooltip).
    void DoDataExchange();

    CHyperLink* m_addressLink = nullptr;  // control 126; its text is its address
    CHyperLink* m_logoLink = nullptr;     // control 1032, bitmap 317
    QLabel* m_icon = nullptr;
    QLabel* m_version = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_bInitialised = false;
};
