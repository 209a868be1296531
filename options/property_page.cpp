/*
 * Guards a page's one-time initialisation and announces its modified flag only when the value
 * really changes.
 */
#include "options/property_page.h"

CPropertyPage::CPropertyPage(const char* templateId, const char* titleKey, QWidget* parent)
    : QWidget(parent), m_strTitleKey(QString::fromUtf8(titleKey)) {
    setObjectName(QString::fromLatin1(templateId));
    MarkOwnTranslator(this);
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::EnsureInitialised() {
    if (m_bInitialised) return;
    // Set first, so that a nested call from OnInitDialog does not start it again.
    m_bInitialised = true;
    OnInitDialog();
}

void CPropertyPage::SetModified(bool changed) {
    if (m_bModified == changed) return;
    m_bModified = changed;
    emit ModifiedChanged(changed);
}
