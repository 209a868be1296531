// The options sheet: a modal dialog with the pages "Sprachauswahl", "Proxyeinstellungen" and "Erweitert"
// and the buttons OK, Cancel and Apply (no Help). Apply and OK apply every page shown in this run (OK then
// closes); a page the user changed enables Apply; a page whose fields do not validate keeps the sheet on it;
// Cancel and the close box write nothing (what an earlier Apply wrote stays). User-interface thread.
//
// The frog window's options command runs it like this (the application object is the CAutoStart):
//
//     const int before = CTranslator::CurrentLanguage();
//     COptionenPropSheet sheet(*CQuendrikApp::Instance(), frogWindow);
//     sheet.setWindowTitle(QStringLiteral("Optionen..."));  // a German key: translated when the sheet opens
//     sheet.DoModal();
//     if (CTranslator::CurrentLanguage() != before) { /* retranslate; offer to fetch data */ }
//     /* show the default city again (a changed bCelsius) */
#pragma once

#include <QDialog>
#include <array>

#include "i18n/dialog_translator.h"

class CAutoStart;
class CPropertyPage;
class CLanguagePropPage;
class CInternetPorxyPropPage;
class CDiveresesPropPage;
class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class COptionenPropSheet : public QDialog, public CDialogTranslator {
    Q_OBJECT

public:
    /// `autoStart` (the application object) is lent to the misc page and must outlive the sheet.
    explicit COptionenPropSheet(CAutoStart& autoStart, QWidget* parent = nullptr);
    ~COptionenPropSheet() override;

    /// Runs the sheet modally on tab 0; QDialog::Accepted after OK.
    int DoModal() { return exec(); }

    /// Validates the current page, then applies every page shown so far; false (the sheet showing the page
    /// that refused) when a page does not validate. Disables Apply on success.
    bool ApplyPages();

    CLanguagePropPage* LanguagePage() const { return m_languagePage; }
    CInternetPorxyPropPage* ProxyPage() const { return m_proxyPage; }
    CDiveresesPropPage* MiscPage() const { return m_miscPage; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;
    QPushButton* ApplyButton() const;

public:
    /// Initialises before the first show, so that the window is sized for the translated texts.
    void setVisible(bool visible) override;

private:
    /// Translates the caption, the buttons and the tab titles; initialises the first page.
    void OnInitDialog();
    void OnTabChanged(int index);
    void OnOk();
    void UpdateApplyButton();

    CLanguagePropPage* m_languagePage = nullptr;
    CInternetPorxyPropPage* m_proxyPage = nullptr;
    CDiveresesPropPage* m_miscPage = nullptr;
    std::array<CPropertyPage*, 3> m_pages{};
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    int m_nCurrentPage = 0;
    bool m_bSwitching = false;
    bool m_bInitialised = false;
};
