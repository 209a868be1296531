// Test support for the options: a sheet shown offscreen over the test's own settings, with its message boxes
// recorded, and helpers that read the settings file as it is on disk. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <ostream>

#include "options/divereses_prop_page.h"
#include "options/internet_porxy_prop_page.h"
#include "options/language_prop_page.h"
#include "options/optionen_prop_sheet.h"
#include "platform/message_box.h"
#include "settings/auto_start.h"
#include "settings/settings_catalogue.h"
#include "tests/support/xdg_sandbox.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace plimbo_test {

class OptionsSheet : public testing::Test {
protected:
    void SetUp() override { autoStart_.m_strName = QStringLiteral("plimbo"); }

    /// Makes and shows the sheet (after the test has stored what the pages should find).
    void Open() {
        sheet_ = std::make_unique<COptionenPropSheet>(autoStart_);
        sheet_->setWindowTitle(QStringLiteral("Optionen..."));
        sheet_->show();
        QApplication::setActiveWindow(sheet_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet_.get()));
    }
    /// Switches tabs the way a click on the tab does.
    void SelectTab(int index) { sheet_->Tabs()->setCurrentIndex(index); }
    /// A click where a user aims: the middle of a push button, the box of a check or radio button.
    static void Click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        const bool push = qobject_cast<QPushButton*>(button) != nullptr;
        const QPoint at =
            push ? button->rect().center() : QPoint(qMin(8, button->width() / 2), button->height() / 2);
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
    }
    void ClickOk() { Click(sheet_->OkButton()); }
    void ClickApply() { Click(sheet_->ApplyButton()); }
    void ClickCancel() { Click(sheet_->CancelButton()); }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    /// "Section/key" of every value in the settings file as it is on disk.
    static QStringList StoredKeys() {
        QSettings file(CurrentSandbox().SettingsFile(), QSettings::IniFormat);
        return file.allKeys();
    }
    static QString StoredRaw(const char* section, const char* key) {
        QSettings file(CurrentSandbox().SettingsFile(), QSettings::IniFormat);
        return file.value(QString::fromLatin1(section) + '/' + QString::fromLatin1(key)).toString();
    }
    static QString ReadQText(const settings::TextKey& key) {
        return QString::fromStdString(settings::ReadText(key));
    }

    CLanguagePropPage& Language() { return *sheet_->LanguagePage(); }
    CInternetPorxyPropPage& Proxy() { return *sheet_->ProxyPage(); }
    CDiveresesPropPage& Misc() { return *sheet_->MiscPage(); }

    platform::ScriptedMessageBoxes boxes_;
    CAutoStart autoStart_;
    std::unique_ptr<COptionenPropSheet> sheet_;
};

}  // namespace plimbo_test
