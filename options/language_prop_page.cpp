#include "options/language_prop_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "i18n/translator.h"
#include "settings/settings_catalogue.h"

// The row number is both the position on the page and the index into m_languageButtons, so a new
// row needs the size of both arrays raised.
const std::array<CLanguagePropPage::LanguageButton, 10>& CLanguagePropPage::Buttons() {
    static const std::array<LanguageButton, 10> buttons{{
        {1017, "&Englisch", kEnglish},
        {1016, "&Deutsch", kGerman},
        {1022, "&Spanisch", kSpanish},
        {1018, "&Französisch", kFrench},
        {1019, "&Italienisch", kItalian},
        {1021, "&Polnisch", kPolish},
        {1020, "&Tschechisch", kCzech},
        {1023, "&Ungarisch", kHungarian},
        {1024, "&Niederländisch", kDutch},
        {1025, "D&änisch", kDanish},
    }};
    return buttons;
}

CLanguagePropPage::CLanguagePropPage(QWidget* parent) : CPropertyPage("105", "Sprachauswahl", parent) {
    auto* languages = new QGroupBox(QStringLiteral("Sprachauswahl"), this);
    auto* languageLayout = new QVBoxLayout(languages);
    for (size_t i = 0; i < Buttons().size(); ++i) {
        const LanguageButton& entry = Buttons()[i];
        auto* button = new QRadioButton(QString::fromUtf8(entry.textKey), languages);
        button->setObjectName(QString::number(entry.controlId));
        languageLayout->addWidget(button);
        m_languageButtons[i] = button;
        const int languageId = entry.languageId;
        // Qt emits clicked for the user's clicks but not for setChecked, so filling the page in
        // OnInitDialog does not mark it modified.
        connect(button, &QRadioButton::clicked, this, [this, languageId] {
            m_nLanguage = languageId;
            SetModified();
        });
    }

    // Radio buttons with the same parent exclude each other; a group box of its own lets a unit
    // stay checked beside a language.
    auto* temperature = new QGroupBox(QStringLiteral("Temperatur"), this);
    auto* temperatureLayout = new QVBoxLayout(temperature);
    m_celsius = new QRadioButton(QStringLiteral("Grad &Celsius"), temperature);
    m_celsius->setObjectName(QStringLiteral("1026"));
    m_fahrenheit = new QRadioButton(QStringLiteral("F&ahrenheit"), temperature);
    m_fahrenheit->setObjectName(QStringLiteral("1027"));
    temperatureLayout->addWidget(m_celsius);
    temperatureLayout->addWidget(m_fahrenheit);
    connect(m_celsius, &QRadioButton::clicked, this, [this] {
        m_bCelsius = true;
        SetModified();
    });
    connect(m_fahrenheit, &QRadioButton::clicked, this, [this] {
        m_bCelsius = false;
        SetModified();
    });

    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(temperature);
    rightColumn->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(languages, 1);
    layout->addLayout(rightColumn, 1);
}

CLanguagePropPage::~CLanguagePropPage() = default;

// Searches by the object names set in the constructor, so it finds the temperature buttons too:
// 1026 gives Celsius.
QRadioButton* CLanguagePropPage::Button(int controlId) const {
    return findChild<QRadioButton*>(QString::number(controlId));
}

void CLanguagePropPage::OnInitDialog() {
    m_nLanguage = settings::ReadInt(settings::kLanguage, CTranslator::GetSystemLanguage());
    QRadioButton* checked = m_languageButtons[0];  // "&Englisch" stands in for a language without a button
    for (size_t i = 0; i < Buttons().size(); ++i) {
        if (Buttons()[i].languageId == m_nLanguage) checked = m_languageButtons[i];
    }
    checked->setChecked(true);
    m_bCelsius = settings::ReadFlag(settings::kCelsius);
    (m_bCelsius ? m_celsius : m_fahrenheit)->setChecked(true);
    TranslateWindow(this);
}

bool CLanguagePropPage::OnApply() {
    settings::WriteInt(settings::kLanguage, m_nLanguage);
    settings::WriteFlag(settings::kCelsius, m_bCelsius);
    return true;
}
