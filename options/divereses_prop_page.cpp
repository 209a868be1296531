#include "options/divereses_prop_page.h"

#include <QVBoxLayout>

#include "settings/auto_start.h"
#include "settings/settings_catalogue.h"

CDiveresesPropPage::CDiveresesPropPage(CAutoStart& autoStart, QWidget* parent)
    : CPropertyPage("106", "Erweitert", parent), m_autoStartBase(autoStart) {
    m_autoStart = new QCheckBox(QStringLiteral("Automatischer Start der Anwendung"), this);
    m_autoStart->setObjectName(QStringLiteral("1013"));
    m_noUpdate = new QCheckBox(QStringLiteral("Wetterdaten nicht automatisch aktualisieren"), this);
    m_noUpdate->setObjectName(QStringLiteral("1015"));
    m_noPopup = new QCheckBox(QStringLiteral("Unterdrücke Datenfenster bei Mouseover"), this);
    m_noPopup->setObjectName(QStringLiteral("1014"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_autoStart);
    layout->addWidget(m_noUpdate);
    layout->addWidget(m_noPopup);
    layout->addStretch(1);

    // Connected to clicked, which setChecked does not emit, so filling the boxes in OnInitDialog
    // does not mark the page modified.
    connect(m_autoStart, &QCheckBox::clicked, this, [this](bool checked) {
        m_bRunOnStartup = checked;
        SetModified();
    });
    connect(m_noUpdate, &QCheckBox::clicked, this, [this](bool checked) {
        m_bDontConnect2Net = checked;
        SetModified();
    });
    connect(m_noPopup, &QCheckBox::clicked, this, [this](bool checked) {
        // The box state is kept without negation, here as in OnInitDialog and OnApply; negating it
        // in one place alone would reverse the stored choice.
        m_bShowPopup = checked;
        SetModified();
    });
}

CDiveresesPropPage::~CDiveresesPropPage() = default;

void CDiveresesPropPage::OnInitDialog() {
    // The box shows what the next login will do: the entry, not a flag an unclean end may have left stale.
    m_bRunOnStartup = m_autoStartBase.AutoStartEntryExists();
    entryAtInit_ = m_bRunOnStartup;
    m_bShowPopup = settings::ReadFlag(settings::kShowPopup);
    m_bDontConnect2Net = settings::ReadFlag(settings::kDontConnect2Net);
    m_autoStart->setChecked(m_bRunOnStartup);
    m_noPopup->setChecked(m_bShowPopup);
    m_noUpdate->setChecked(m_bDontConnect2Net);
    TranslateWindow(this);
}

bool CDiveresesPropPage::OnApply() {
    // A ticked box writes the entry afresh (naming the program's path of today); an entry goes only when the
    // user unticked the box. A failure is not reported; the flag follows the choice.
    if (m_bRunOnStartup || m_bRunOnStartup != entryAtInit_) m_autoStartBase.SetAutoStart(m_bRunOnStartup);
    entryAtInit_ = m_bRunOnStartup;
    m_autoStartBase.m_bRunOnStartup = m_bRunOnStartup;
    m_autoStartBase.StoreRunOnStartup();
    settings::WriteFlag(settings::kShowPopup, m_bShowPopup);
    settings::WriteFlag(settings::kDontConnect2Net, m_bDontConnect2Net);
    return true;
}
