// The options page "Erweitert" (template 106): start with the session (the autostart entry and the
// application's run-on-startup flag), no automatic update, and no data popup on mouse-over (stored as
// m_bShowPopup = 1, the opposite of its name). Owned by the options sheet; the CAutoStart it switches is
// lent to it and outlives it. User-interface thread.
#pragma once

#include <QCheckBox>

#include "options/property_page.h"

class CAutoStart;

class CDiveresesPropPage : public CPropertyPage {
    Q_OBJECT

public:
    explicit CDiveresesPropPage(CAutoStart& autoStart, QWidget* parent = nullptr);
    ~CDiveresesPropPage() override;

    /// Writes the autostart entry when the box is ticked, deletes it when the user unticked it, sets and
    /// stores the run-on-startup flag to match (whatever the entry operation reports), then writes
    /// m_bShowPopup and m_bDontConnect2Net. The box starts as the entry's existence.
    bool OnApply() override;

    QCheckBox* AutoStartCheck() const { return m_autoStart; }
    QCheckBox* NoUpdateCheck() const { return m_noUpdate; }
    QCheckBox* NoPopupCheck() const { return m_noPopup; }

    bool m_bRunOnStartup = false;
    bool m_bShowPopup = false;  // true: the popup is NOT shown
    bool m_bDontConnect2Net = false;

protected:
    void OnInitDialog() override;

private:
    CAutoStart& m_autoStartBase;
    bool entryAtInit_ = false;         // whether the entry existed when the box was last set from it
    QCheckBox* m_autoStart = nullptr;  // 1013
    QCheckBox* m_noUpdate = nullptr;   // 1015
    QCheckBox* m_noPopup = nullptr;    // 1014
};
