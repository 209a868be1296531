/*
 * Checks that InstallQtTranslations switches the texts Qt puts on its standard buttons. Each
 * reading builds a new box, so it sees the translation installed at that moment, and the fixture
 * goes back to English after each test.
 */
#include "i18n/qt_translations.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

#include "i18n/translator.h"

namespace {

// For Danish the file looked for is qtbase_da.qm in Qt's translations folder.
bool QtShips(int languageId) {
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" +
                             QtTranslationLanguage(languageId) + ".qm");
}

// The button takes its text when it is made, so the box need not be shown.
QString YesText() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

QString CancelText() {
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

class QtTranslations : public testing::Test {
protected:
    // The next test starts with Qt's own English texts again.
    ~QtTranslations() override { InstallQtTranslations(kEnglish); }
};

// Portuguese and the numbers 0, 12 and -1 share German's "de".
TEST_F(QtTranslations, LanguageNamesOfQtsFiles) {
    const std::pair<int, const char*> cases[] = {
        {kGerman, "de"},  {kEnglish, "en"},    {kFrench, "fr"}, {kItalian, "it"},   {kCzech, "cs"},
        {kSpanish, "es"}, {kPortuguese, "de"}, {kPolish, "pl"}, {kHungarian, "hu"}, {kDutch, "nl"},
        {kDanish, "da"},  {0, "de"},           {12, "de"},      {-1, "de"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(QtTranslationLanguage(id), name) << id;
}

TEST_F(QtTranslations, MessageBoxButtonsReadInTheInstalledLanguage) {
    if (!QtShips(kDanish) || !QtShips(kFrench) || !QtShips(kGerman))
        GTEST_SKIP() << "Qt's translations missing";
    const QString english = YesText();
    ASSERT_EQ(english, "&Yes");

    InstallQtTranslations(kDanish);
    EXPECT_EQ(YesText(), "&Ja");

    // A second call replaces the first translator instead of stacking on it.
    InstallQtTranslations(kFrench);
    EXPECT_EQ(YesText(), "&Oui");
    EXPECT_EQ(CancelText(), "Annuler");

    // French goes in first each round; otherwise the second round would start with the German
    // texts of the first, and a call that did nothing would pass. "&Ja" is also the Danish text,
    // so the cancel button is what tells German from Danish.
    for (int germanTexts : {int(kGerman), int(kPortuguese), 42}) {
        InstallQtTranslations(kFrench);
        InstallQtTranslations(germanTexts);
        EXPECT_EQ(YesText(), "&Ja") << germanTexts;
        EXPECT_EQ(CancelText(), "Abbrechen") << germanTexts;
    }

    InstallQtTranslations(kEnglish);
    EXPECT_EQ(YesText(), english);
}

}  // namespace
