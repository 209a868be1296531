// Long translations must fit: in every language each text of each page gets at least the room it asks for.
// With PLIMBO_SHOTS_DIR set, the pages are also saved as pictures (options_<page>_<lang>.png) to look at.
#include "tests/options/options_test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

namespace {

using plimbo_test::OptionsSheet;

struct Language {
    int id;
    const char* code;
};
const Language kLanguages[] = {{kGerman, "de"}, {kEnglish, "en"}, {kFrench, "fr"}, {kItalian, "it"},
                               {kCzech, "cs"},  {kSpanish, "es"}, {kPolish, "pl"}, {kHungarian, "hu"},
                               {kDutch, "nl"},  {kDanish, "da"}};
// Indexed by tab number, so the order must follow the tabs of the sheet.
const char* const kPageNames[] = {"language", "proxy", "misc"};

void PrintTo(const Language& language, std::ostream* os) {
    *os << language.code;
}

class OptionsInEveryLanguage : public OptionsSheet, public testing::WithParamInterface<Language> {};

TEST_P(OptionsInEveryLanguage, EveryTextFits) {
    settings::WriteInt(settings::kLanguage, GetParam().id);
    Open();
    const QString shots = qEnvironmentVariable("PLIMBO_SHOTS_DIR");
    for (int tab = 0; tab < 3; ++tab) {
        SelectTab(tab);
        QApplication::processEvents();
        QWidget* page = sheet_->Tabs()->widget(tab);
        for (QWidget* child : page->findChildren<QWidget*>()) {
            const bool hasText = qobject_cast<QAbstractButton*>(child) || qobject_cast<QLabel*>(child);
            if (!hasText || !child->isVisible()) continue;
            EXPECT_GE(child->width(), child->sizeHint().width())
                << kPageNames[tab] << " " << child->objectName().toStdString() << ": "
                << (qobject_cast<QLabel*>(child) ? qobject_cast<QLabel*>(child)->text()
                                                 : qobject_cast<QAbstractButton*>(child)->text())
                       .toStdString();
        }
        for (QGroupBox* group : page->findChildren<QGroupBox*>()) {
            EXPECT_GE(group->width(), group->minimumSizeHint().width()) << group->title().toStdString();
        }
        EXPECT_GE(sheet_->Tabs()->tabBar()->width(), sheet_->Tabs()->tabBar()->sizeHint().width())
            << "every tab title shows whole";
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            const QString file =
                QStringLiteral("%1/options_%2_%3.png").arg(shots, kPageNames[tab], GetParam().code);
            EXPECT_TRUE(sheet_->grab().save(file)) << file.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, OptionsInEveryLanguage, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.code);
                         });

}  // namespace
