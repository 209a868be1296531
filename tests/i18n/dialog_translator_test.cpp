#include "i18n/dialog_translator.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/settings_catalogue.h"

namespace {

// A dialog built the way the program's dialogs are: controls in nested layouts and frames, radio buttons
// inside a group box, a page that translates itself, a tab page, a button box, and controls of other kinds
// whose texts happen to be keys.
class TranslatedDialog : public testing::Test {
protected:
    // Widgets made without a parent get one when they enter a widget's layout or the tab widget.
    // The dialog therefore ends up owning the whole tree, and the pointers kept in the fixture
    // need no delete.
    TranslatedDialog() {
        dialog.setWindowTitle("Städtewetter...");
        auto* layout = new QVBoxLayout(&dialog);

        auto* dateRow = new QHBoxLayout;
        layout->addLayout(dateRow);
        date = new QLabel("Datum:");
        // This text is a key of the table, so an edit field that keeps it shows that the kind of
        // control decides, not the text alone.
        edit = new QLineEdit("Erweitert");
        dateRow->addWidget(date);
        dateRow->addWidget(edit);

        temperature = new QGroupBox("Temperatur");
        auto* temperatureLayout = new QVBoxLayout(temperature);
        fahrenheit = new QRadioButton("F&ahrenheit");
        celsius = new QRadioButton("Grad &Celsius");
        temperatureLayout->addWidget(fahrenheit);
        temperatureLayout->addWidget(celsius);
        layout->addWidget(temperature);

        auto* frame = new QFrame;
        auto* frameLayout = new QHBoxLayout(frame);
        auto* inner = new QWidget;
        auto* innerLayout = new QVBoxLayout(inner);
        extended = new QCheckBox("Erweitert");
        exit = new QToolButton;
        exit->setText("Beenden");
        innerLayout->addWidget(extended);
        innerLayout->addWidget(exit);
        frameLayout->addWidget(inner);
        layout->addWidget(frame);

        page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLabel = new QLabel("Proxyeinstellungen");
        pageGroup = new QGroupBox("Sprachauswahl");
        auto* pageGroupLayout = new QVBoxLayout(pageGroup);
        pageRadio = new QRadioButton("&Deutsch");
        pageGroupLayout->addWidget(pageRadio);
        pageLayout->addWidget(pageLabel);
        pageLayout->addWidget(pageGroup);
        // The mark covers the page and what lies below it. Label, group box and the radio button
        // inside the group box all hold keys, and a pass over the dialog must leave the three
        // untouched.
        CDialogTranslator::MarkOwnTranslator(page);
        layout->addWidget(page);

        tabs = new QTabWidget;
        auto* tabPage = new QWidget;
        auto* tabLayout = new QVBoxLayout(tabPage);
        tabLabel = new QLabel("Frage");
        tabLayout->addWidget(tabLabel);
        tabs->addTab(tabPage, "Erweitert");
        layout->addWidget(tabs);

        combo = new QComboBox;
        combo->addItem("Erweitert");
        layout->addWidget(combo);
        // This is the English text the table gives for "Proxyeinstellungen", but it is no key
        // itself.
        noKey = new QLabel("Proxy settings");
        // With 300 characters the text would show any shortening if the pass read it through a
        // limited buffer and wrote it back.
        longText = new QLabel(QString(300, QLatin1Char('x')));
        picture = new QLabel;
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        picture->setPixmap(pixmap);
        layout->addWidget(noKey);
        layout->addWidget(longText);
        layout->addWidget(picture);

        auto* buttons = new QDialogButtonBox;
        // The buttons get their texts here instead of being standard buttons, so Qt's own
        // translations play no part. "OK" without a marker is no key; the table has "&OK".
        ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
        cancel = buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole);
        close = buttons->addButton("&Schließen", QDialogButtonBox::DestructiveRole);
        layout->addWidget(buttons);

        // The outer dialog is the parent, yet this is a window of its own. Its caption and its
        // label are both keys, so only that separation keeps them unchanged in a pass over the
        // parent.
        child = new QDialog(&dialog);
        child->setWindowTitle("Frage");
        childLabel = new QLabel("Beenden", child);
    }

    CDialogTranslator translator;
    QDialog dialog;
    QLabel* date;
    QLineEdit* edit;
    QGroupBox* temperature;
    QRadioButton* fahrenheit;
    QRadioButton* celsius;
    QCheckBox* extended;
    QToolButton* exit;
    QWidget* page;
    QLabel* pageLabel;
    QGroupBox* pageGroup;
    QRadioButton* pageRadio;
    QTabWidget* tabs;
    QLabel* tabLabel;
    QComboBox* combo;
    QLabel* noKey;
    QLabel* longText;
    QLabel* picture;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* close;
    QDialog* child;
    QLabel* childLabel;
};

// The marker travels with the translated text: "Grad &Celsius" becomes "Degrees &centigrade".
// "F&ahrenheit" reads the same in both languages, so its line only shows that the text comes
// through undamaged.
TEST_F(TranslatedDialog, TranslatesCaptionLabelsButtonsAndGroupBoxesHoweverDeep) {
    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kEnglish));
    translator.TranslateWindow(&dialog);

    EXPECT_EQ(dialog.windowTitle(), "City Weather...");
    EXPECT_EQ(date->text(), "Date:");
    EXPECT_EQ(temperature->title(), "Temperature");
    EXPECT_EQ(fahrenheit->text(), "F&ahrenheit");
    EXPECT_EQ(celsius->text(), "Degrees &centigrade");
    EXPECT_EQ(extended->text(), "Extended");
    EXPECT_EQ(exit->text(), "Exit");
    EXPECT_EQ(tabLabel->text(), "Question");  // the controls on a tab page belong to the window
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(close->text(), "&Close");
}

TEST_F(TranslatedDialog, LeavesOtherControlsOwnPagesChildWindowsAndTextsThatAreNoKey) {
    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kEnglish));
    // A pixmap's cache key changes when its contents are replaced or drawn on, so an equal key
    // after the pass means the label still holds the same picture.
    const qint64 pictureKey = picture->pixmap().cacheKey();
    translator.TranslateWindow(&dialog);

    EXPECT_EQ(edit->text(), "Erweitert");
    EXPECT_EQ(combo->itemText(0), "Erweitert");
    EXPECT_EQ(tabs->tabText(0), "Erweitert");  // tab titles are the sheet's own business
    EXPECT_EQ(pageLabel->text(), "Proxyeinstellungen");
    EXPECT_EQ(pageGroup->title(), "Sprachauswahl");
    EXPECT_EQ(pageRadio->text(), "&Deutsch");
    EXPECT_EQ(child->windowTitle(), "Frage");
    EXPECT_EQ(childLabel->text(), "Beenden");
    EXPECT_EQ(noKey->text(), "Proxy settings");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(longText->text(), QString(300, QLatin1Char('x')));  // whole, not cut to 254 characters
    EXPECT_EQ(picture->pixmap().cacheKey(), pictureKey);

    // The page translates itself, the child dialog too.
    CDialogTranslator pageTranslator;
    // The mark counts only when the page is met inside another window. Asked for directly, the
    // page is translated down to the radio button in its group box, where "&Deutsch" becomes
    // "German" without a marker, as the table has it.
    pageTranslator.TranslateWindow(page);
    EXPECT_EQ(pageLabel->text(), "Proxy settings");
    EXPECT_EQ(pageGroup->title(), "Select a language");
    EXPECT_EQ(pageRadio->text(), "German");
    CDialogTranslator childTranslator;
    childTranslator.TranslateWindow(child);
    EXPECT_EQ(child->windowTitle(), "Question");
    EXPECT_EQ(childLabel->text(), "Exit");
}

// A mark on the window passed in does not stop the pass, while the marked page inside it is still
// skipped: caption and date label turn French, "&Deutsch" stays.
TEST_F(TranslatedDialog, AMarkedWindowIsTranslatedWhenItIsTheOneAskedFor) {
    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kFrench));
    CDialogTranslator::MarkOwnTranslator(&dialog);
    translator.TranslateWindow(&dialog);
    EXPECT_EQ(dialog.windowTitle(), "Climat météo de la ville...");
    EXPECT_EQ(date->text(), "Date :");
    EXPECT_EQ(pageRadio->text(), "&Deutsch");
}

// The German texts are the keys themselves, so a lookup in German hands back what it was given.
TEST_F(TranslatedDialog, GermanKeepsEveryText) {
    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kGerman));
    translator.TranslateWindow(&dialog);
    EXPECT_EQ(dialog.windowTitle(), "Städtewetter...");
    EXPECT_EQ(celsius->text(), "Grad &Celsius");
    EXPECT_EQ(temperature->title(), "Temperatur");
    EXPECT_EQ(cancel->text(), "Abbrechen");
}

// A control's current text serves as the key, and the pass overwrites it. After the English pass
// the caption reads "City Weather...", which is no key, so the French pass finds nothing to
// replace there. The label added in between still holds "Beenden" and becomes "Quitter". A window
// already translated therefore cannot be switched to another language by a second pass alone.
TEST_F(TranslatedDialog, TranslatingAgainChangesOnlyWhatIsStillAKey) {
    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kEnglish));
    translator.TranslateWindow(&dialog);
    auto* added = new QLabel("Beenden", &dialog);

    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kFrench));
    translator.TranslateWindow(&dialog);
    EXPECT_EQ(dialog.windowTitle(), "City Weather...");
    EXPECT_EQ(celsius->text(), "Degrees &centigrade");
    EXPECT_EQ(temperature->title(), "Temperature");
    EXPECT_EQ(added->text(), "Quitter");
}

// Both calls must accept null and simply return. Translate with one argument uses the stored
// language, Danish here; a second argument overrides it, so "Beenden" gives the Italian "Esci".
TEST(DialogTranslator, NullWindowIsIgnoredAndTheTableServesSingleLookups) {
    ASSERT_TRUE(settings::WriteInt(settings::kLanguage, kDanish));
    CDialogTranslator translator;
    translator.TranslateWindow(nullptr);
    CDialogTranslator::MarkOwnTranslator(nullptr);
    EXPECT_EQ(translator.Translator().Translate("Grad &Celsius"), "&Celsius");
    EXPECT_EQ(translator.Translator().Translate("Beenden", kItalian), "Esci");

    // A translator made without arguments starts with a null store pointer, and table lookups work
    // all the same: "Ort" is "Sted" in Danish, the language still stored.
    const CDataDialogTranslator dataTranslator;
    EXPECT_EQ(dataTranslator.m_pDataStore, nullptr);
    EXPECT_EQ(dataTranslator.Translator().Translate("Ort"), "Sted");
}

}  // namespace
