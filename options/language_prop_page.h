// The options page "Sprachauswahl" (template 105): the user-interface language (ten radio buttons) and the
// temperature unit. Reads CTranslator/Language and CQuendrikDlg/bCelsius when first shown and writes both on
// Apply. A stored language without a button (Portuguese, 7) shows "&Englisch" checked and is written back
// unchanged unless the user picks another. Owned by the options sheet; user-interface thread.
#pragma once

#include <QRadioButton>
#include <array>

#include "options/property_page.h"

class CLanguagePropPage : public CPropertyPage {
    Q_OBJECT

public:
    /// One radio button: its control id and the language id it selects.
    struct LanguageButton {
        int controlId;
        const char* textKey;
        int languageId;
    };
    /// The buttons top to bottom (English first, starting the group).
    static const std::array<LanguageButton, 10>& Buttons();

    explicit CLanguagePropPage(QWidget* parent = nullptr);
    ~CLanguagePropPage() override;

    bool OnApply() override;

    /// The radio button of a control id (1016 ... 1027), or null.
    QRadioButton* Button(int controlId) const;

    int m_nLanguage = kEnglish;
    bool m_bCelsius = true;

protected:
    void OnInitDialog() override;

private:
    std::array<QRadioButton*, 10> m_languageButtons{};
    QRadioButton* m_celsius = nullptr;
    QRadioButton* m_fahrenheit = nullptr;
};
