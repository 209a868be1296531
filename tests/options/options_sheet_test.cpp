// The sheet's own behaviour: which pages are applied, the Apply button, validation keeping the sheet on a
// page, Cancel, and the translated tabs and buttons.
#include "tests/options/options_test_support.h"

#include <QDialogButtonBox>

#include "i18n/translation_table.h"
#include "platform/autostart_entry.h"

namespace {

using plimbo_test::OptionsSheet;

TEST_F(OptionsSheet, OkWithoutVisitingTheOtherTabsWritesOnlyTheLanguagePage) {
    Open();
    EXPECT_EQ(sheet_->Tabs()->currentIndex(), 0);
    EXPECT_TRUE(Language().IsInitialised());
    EXPECT_FALSE(Proxy().IsInitialised());
    EXPECT_FALSE(Misc().IsInitialised());
    ClickOk();
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_EQ(sheet_->result(), QDialog::Accepted);
    QStringList keys = StoredKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"CQuendrikDlg/bCelsius", "CTranslator/Language"}));
    EXPECT_FALSE(QFileInfo::exists(platform::AutostartEntryPath("plimbo")))
        << "the misc page was not applied";
}

TEST_F(OptionsSheet, CancelWritesNothing) {
    Open();
    // Changes are left pending on two pages, this one and the misc page, so Cancel has to drop
    // both.
    Click(Language().Button(1025));
    SelectTab(1);
    SelectTab(2);
    Click(Misc().NoPopupCheck());
    ClickCancel();
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_EQ(sheet_->result(), QDialog::Rejected);
    EXPECT_TRUE(StoredKeys().isEmpty());
}

TEST_F(OptionsSheet, EscapeAndTheCloseBoxWriteNothing) {
    Open();
    Click(Language().Button(1025));
    QTest::keyClick(sheet_.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet_->isVisible());
    // Open() replaces the dismissed sheet with a new one over the same settings. The single check
    // at the end therefore covers both ways of closing.
    Open();
    Click(Language().Button(1025));
    sheet_->close();
    EXPECT_TRUE(StoredKeys().isEmpty());
}

TEST_F(OptionsSheet, CancelAfterApplyKeepsWhatWasApplied) {
    Open();
    EXPECT_FALSE(sheet_->ApplyButton()->isEnabled());
    Click(Language().Button(1018));  // French
    EXPECT_TRUE(sheet_->ApplyButton()->isEnabled()) << "a change enables Apply";
    ClickApply();
    EXPECT_FALSE(sheet_->ApplyButton()->isEnabled()) << "applied";
    EXPECT_TRUE(sheet_->isVisible());
    EXPECT_EQ(settings::ReadInt(settings::kLanguage), kFrench);
    Click(Language().Button(1025));  // Danish
    // Only the Danish choice made after Apply is pending here, so French stays stored.
    ClickCancel();
    EXPECT_EQ(settings::ReadInt(settings::kLanguage), kFrench);
}

TEST_F(OptionsSheet, VisitingTheProxyTabEnablesApplyAtOnce) {
    Open();
    EXPECT_FALSE(sheet_->ApplyButton()->isEnabled());
    // No control is touched: showing the page is enough to enable Apply.
    SelectTab(1);
    EXPECT_TRUE(Proxy().IsInitialised());
    EXPECT_TRUE(sheet_->ApplyButton()->isEnabled());
}

TEST_F(OptionsSheet, ApplyAppliesEveryPageShownInThisRun) {
    Open();
    SelectTab(2);
    Click(Misc().NoUpdateCheck());
    // Apply is clicked with the language page in front, so the misc change must be picked up from
    // a page that is no longer current. The proxy tab is skipped throughout.
    SelectTab(0);
    ClickApply();
    EXPECT_TRUE(settings::ReadFlag(settings::kDontConnect2Net)) << "a page left earlier is applied too";
    EXPECT_FALSE(StoredKeys().contains("CInternetPorxyPropPage/bPorxy")) << "a page never shown is not";
}

TEST_F(OptionsSheet, AnInvalidPortKeepsTheSheetOnTheProxyPage) {
    Open();
    SelectTab(1);
    Click(Proxy().ProxyCheck());
    Type(Proxy().PortEdit(), "http");

    SelectTab(2);
    EXPECT_EQ(sheet_->Tabs()->currentIndex(), 1) << "leaving is refused";
    // The refused switch must not initialise its target, or a later OK would write the misc page
    // as well.
    EXPECT_FALSE(Misc().IsInitialised());
    // Fatal, because the next lines read the first recorded box.
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Please enter an integer.");
    EXPECT_EQ(boxes_.Shown()[0].icon, platform::MessageIcon::Exclamation);
    EXPECT_EQ(QApplication::focusWidget(), Proxy().PortEdit());

    ClickOk();
    EXPECT_TRUE(sheet_->isVisible()) << "OK is refused too";
    EXPECT_EQ(sheet_->Tabs()->currentIndex(), 1);
    EXPECT_EQ(boxes_.Count(), 2u);
    EXPECT_TRUE(StoredKeys().isEmpty()) << "no page was applied";

    // Type() clears the field first, so it holds 8080 and not http8080.
    Type(Proxy().PortEdit(), "8080");
    SelectTab(2);
    EXPECT_EQ(sheet_->Tabs()->currentIndex(), 2);
    EXPECT_TRUE(Misc().IsInitialised());
    ClickOk();
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_EQ(settings::ReadInt(settings::kProxyPort), 8080);
}

TEST_F(OptionsSheet, HasOkCancelApplyAndNoHelp) {
    settings::WriteInt(settings::kLanguage, kGerman);
    Open();
    EXPECT_EQ(sheet_->findChildren<QPushButton*>().size(), 3);
    EXPECT_EQ(sheet_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help), nullptr);
    EXPECT_EQ(sheet_->CancelButton()->text(), "Abbrechen");
    EXPECT_EQ(sheet_->ApplyButton()->text(), "Ü&bernehmen");
    EXPECT_TRUE(sheet_->OkButton()->isDefault());
    EXPECT_EQ(sheet_->windowTitle(), "Optionen...");
    const QStringList titles{sheet_->Tabs()->tabText(0), sheet_->Tabs()->tabText(1),
                             sheet_->Tabs()->tabText(2)};
    EXPECT_EQ(titles, (QStringList{"Sprachauswahl", "Proxyeinstellungen", "Erweitert"}));
}

TEST_F(OptionsSheet, CaptionTabsAndButtonsAreTranslated) {
    settings::WriteInt(settings::kLanguage, kDanish);
    const CTranslationTable table;
    Open();
    // Open() sets the German title before showing the sheet, so a Danish one proves that the sheet
    // translated it.
    EXPECT_EQ(sheet_->windowTitle(), table.Translate("Optionen...", kDanish));
    EXPECT_EQ(sheet_->CancelButton()->text(), "Annuller");
    EXPECT_EQ(sheet_->ApplyButton()->text(), "&Anvend");
    EXPECT_EQ(sheet_->Tabs()->tabText(0), "Vælg sprog");
    EXPECT_EQ(sheet_->Tabs()->tabText(1), "Proxyindstillinger");
    EXPECT_EQ(sheet_->Tabs()->tabText(2), "Avanceret");
    EXPECT_EQ(Language().Button(1017)->text(), "Engelsk") << "the page translated itself";
    // The proxy page is set up when first shown, so its text is read only after the switch.
    SelectTab(1);
    EXPECT_EQ(Proxy().ProxyCheck()->text(), table.Translate("Verbindung durch einen Proxyserver", kDanish));
}

}  // namespace
