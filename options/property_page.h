// The part of a property page that the options sheet drives: initialisation when the page is first shown,
// validation before it is left or applied, Apply, and the modified flag that enables the sheet's Apply
// button. Each page translates its own texts (it is marked as having its own translator, so the sheet's
// translation passes it by). Owned by the sheet's tab widget; user-interface thread.
#pragma once

#include <QWidget>

#include "i18n/dialog_translator.h"

class CPropertyPage : public QWidget, public CDialogTranslator {
    Q_OBJECT

public:
    /// `templateId` becomes the object name; `titleKey` is the German key of the tab title.
    CPropertyPage(const char* templateId, const char* titleKey, QWidget* parent = nullptr);
    ~CPropertyPage() override;

    QString TitleKey() const { return m_strTitleKey; }

    /// Runs OnInitDialog the first time; a page never shown is neither initialised nor applied.
    void EnsureInitialised();
    bool IsInitialised() const { return m_bInitialised; }

    /// Before the page is left or applied: false (after telling the user why) keeps the sheet on it.
    virtual bool OnKillActive() { return true; }
    /// Writes the page's settings; false when its fields do not validate (nothing is written then).
    virtual bool OnApply() = 0;

    /// Marks the page changed (enables Apply) or unchanged (after an Apply).
    void SetModified(bool changed = true);
    bool IsModified() const { return m_bModified; }

signals:
    void ModifiedChanged(bool changed);

protected:
    /// Reads the settings into the page's members and controls and translates the page's texts.
    virtual void OnInitDialog() = 0;

private:
    QString m_strTitleKey;
    bool m_bInitialised = false;
    bool m_bModified = false;
};
