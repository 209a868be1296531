#include "options/optionen_prop_sheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "options/divereses_prop_page.h"
#include "options/internet_porxy_prop_page.h"
#include "options/language_prop_page.h"

COptionenPropSheet::COptionenPropSheet(CAutoStart& autoStart, QWidget* parent) : QDialog(parent) {
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    m_tabs = new QTabWidget(this);
    // Every tab title shows whole, in every language: the sheet is as wide as its tabs.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    m_languagePage = new CLanguagePropPage(m_tabs);
    m_proxyPage = new CInternetPorxyPropPage(m_tabs);
    m_miscPage = new CDiveresesPropPage(autoStart, m_tabs);
    m_pages = {m_languagePage, m_proxyPage, m_miscPage};
    for (CPropertyPage* page : m_pages) {
        m_tabs->addTab(page, page->TitleKey());
        connect(page, &CPropertyPage::ModifiedChanged, this, &COptionenPropSheet::UpdateApplyButton);
    }
    m_tabs->setCurrentIndex(0);
    connect(m_tabs, &QTabWidget::currentChanged, this, &COptionenPropSheet::OnTabChanged);

    m_buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    OkButton()->setObjectName(QStringLiteral("1"));
    CancelButton()->setObjectName(QStringLiteral("2"));
    CancelButton()->setText(QStringLiteral("Abbrechen"));
    ApplyButton()->setObjectName(QStringLiteral("12321"));
    ApplyButton()->setText(QStringLiteral("Ü&bernehmen"));
    ApplyButton()->setEnabled(false);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &COptionenPropSheet::OnOk);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ApplyButton(), &QPushButton::clicked, this, [this] { ApplyPages(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_buttons);
}

COptionenPropSheet::~COptionenPropSheet() = default;

QPushButton* COptionenPropSheet::OkButton() const {
    return m_buttons->button(QDialogButtonBox::Ok);
}
QPushButton* COptionenPropSheet::CancelButton() const {
    return m_buttons->button(QDialogButtonBox::Cancel);
}
QPushButton* COptionenPropSheet::ApplyButton() const {
    return m_buttons->button(QDialogButtonBox::Apply);
}

void COptionenPropSheet::setVisible(bool visible) {
    if (visible) OnInitDialog();
    QDialog::setVisible(visible);
}

void COptionenPropSheet::OnInitDialog() {
    if (m_bInitialised) return;
    m_bInitialised = true;
    TranslateWindow(this);  // the pages translate themselves
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabText(i, Translator().Translate(m_pages[i]->TitleKey()));
    m_nCurrentPage = m_tabs->currentIndex();
    m_pages[m_nCurrentPage]->EnsureInitialised();
}

// Each setCurrentIndex below emits currentChanged and enters this slot again, where m_bSwitching
// ends the inner call at once. Going from tab 0 to 2, the widget is already on 2 when the slot
// runs, returns to 0, page 0 validates, and 2 is selected again.
void COptionenPropSheet::OnTabChanged(int index) {
    if (m_bSwitching || index == m_nCurrentPage || index < 0) return;
    // Back to the page being left while it validates, so that a refusal shows with that page in view; only
    // a page the user may leave lets the new one be shown (and initialised).
    m_bSwitching = true;
    m_tabs->setCurrentIndex(m_nCurrentPage);
    m_bSwitching = false;
    if (!m_pages[m_nCurrentPage]->OnKillActive()) return;
    m_bSwitching = true;
    m_tabs->setCurrentIndex(index);
    m_bSwitching = false;
    m_nCurrentPage = index;
    m_pages[index]->EnsureInitialised();
}

bool COptionenPropSheet::ApplyPages() {
    // Checking the current page is enough: another initialised page passed OnKillActive when it
    // was left.
    if (!m_pages[m_nCurrentPage]->OnKillActive()) return false;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        CPropertyPage* page = m_pages[i];
        if (!page->IsInitialised()) continue;
        // Pages are written in tab order without a rollback. If the last one refuses, the values
        // of the earlier ones stay stored, and the modified flags stay set because they are
        // cleared only after the loop.
        if (!page->OnApply()) {
            m_bSwitching = true;
            m_tabs->setCurrentIndex(static_cast<int>(i));
            m_bSwitching = false;
            m_nCurrentPage = static_cast<int>(i);
            return false;
        }
    }
    for (CPropertyPage* page : m_pages) page->SetModified(false);
    return true;
}

void COptionenPropSheet::OnOk() {
    if (ApplyPages()) accept();
}

// Asks every page, since one page becoming unchanged says nothing about the others.
void COptionenPropSheet::UpdateApplyButton() {
    bool modified = false;
    for (CPropertyPage* page : m_pages) modified = modified || page->IsModified();
    ApplyButton()->setEnabled(modified);
}
