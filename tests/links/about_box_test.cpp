#include "links/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "build_config.h"
#include "links/hyper_link.h"
#include "platform/resources.h"
#include "settings/settings_catalogue.h"
#include "tests/links/link_test_support.h"

namespace {

// Encodes a plain picture of the given size in memory, so the tests need no image files.
QByteArray PngOf(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class AboutBox : public testing::Test {
protected:
    // Pictures registered by one test would otherwise remain for the next, and the test for
    // missing pictures depends on there being none.
    void TearDown() override { platform::ClearResourcesForTesting(); }
    // With PLIMBO_SHOTS_DIR set, saves the box as about_<lang>.png to look at.
    static void SaveShot(QWidget& box, const char* language) {
        const QString shots = qEnvironmentVariable("PLIMBO_SHOTS_DIR");
        if (!shots.isEmpty()) {
            EXPECT_TRUE(box.grab().save(QStringLiteral("%1/about_%2.png").arg(shots, language)));
        }
    }
    plimbo_test::RecordingOpener opener_;
};

TEST_F(AboutBox, ShowsTheTemplateInGerman) {
    settings::WriteInt(settings::kLanguage, kGerman);
    CAboutBox about;
    about.show();
    EXPECT_EQ(about.objectName(), "100");
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Über Plimbo..."));
    auto* ok = about.findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(about.AddressLink()->objectName(), "126");
    EXPECT_EQ(about.LogoLink()->objectName(), "1032");
    EXPECT_EQ(about.AddressLink()->text(), QString::fromUtf8(build_config::kProductUrl));
    EXPECT_EQ(about.AddressLink()->GetURL(), QString::fromUtf8(build_config::kProductUrl))
        << "its text is its URL";
    EXPECT_EQ(about.LogoLink()->GetURL(), CAboutBox::LogoUrl());
    EXPECT_EQ(about.LogoLink()->toolTip(), CAboutBox::LogoUrl());
    EXPECT_EQ(about.LogoLink()->cursor().shape(), Qt::PointingHandCursor);
    QStringList labels;
    for (QLabel* label : about.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Plimbo Version 1.0")));
    SaveShot(about, "de");
}

// The product address comes from the build configuration and may or may not end with a slash.
// Chopping that slash before the comparison covers both cases; the logo address must then end with
// exactly one.
TEST_F(AboutBox, TheLogoAddressIsTheProductAddressWithOneSlash) {
    const QString product = QString::fromUtf8(build_config::kProductUrl);
    const QString logo = CAboutBox::LogoUrl();
    EXPECT_TRUE(logo.startsWith(product.endsWith('/') ? product.chopped(1) : product));
    EXPECT_TRUE(logo.endsWith('/'));
    EXPECT_FALSE(logo.endsWith("//"));
}

TEST_F(AboutBox, IsTranslatedIntoEnglish) {
    settings::WriteInt(settings::kLanguage, kEnglish);
    CAboutBox about;
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Plimbo..."));
    EXPECT_EQ(about.findChild<QPushButton*>("1")->text(), "&OK");
    QStringList labels;
    for (QLabel* label : about.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Plimbo version 1.0")));
    EXPECT_EQ(about.AddressLink()->text(), QString::fromUtf8(build_config::kProductUrl))
        << "no key: unchanged";
}

TEST_F(AboutBox, BothLinksOpenTheWebSite) {
    // The pictures are registered before the box is built. The logo link must take the size of its
    // bitmap, 250 by 66, which is also why the click at (125, 33) lands in its middle.
    platform::SetResourceForTesting(platform::ResourceKind::Bitmap, "317", PngOf({250, 66}, Qt::darkGreen));
    platform::SetResourceForTesting(platform::ResourceKind::Icon, "128", PngOf({32, 32}, Qt::green));
    CAboutBox about;
    about.show();
    QApplication::setActiveWindow(&about);
    // setFocus only gives a widget the keyboard focus in the active window, so the test waits for
    // activation before it goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    EXPECT_EQ(about.LogoLink()->size(), QSize(250, 66));
    SaveShot(about, "en_with_pictures");

    QTest::mouseClick(about.LogoLink(), Qt::LeftButton, {}, QPoint(125, 33));
    QTest::mouseClick(about.AddressLink(), Qt::LeftButton, {}, QPoint(2, 2));
    about.AddressLink()->setFocus();
    QTest::keyClick(about.AddressLink(), Qt::Key_Space);
    const QString product = QString::fromUtf8(build_config::kProductUrl);
    // The entries follow the order of the actions: the click on the logo, the click on the
    // address, then the space key on the address, which opens it just like a click.
    EXPECT_EQ(opener_.Opened(), (QStringList{CAboutBox::LogoUrl(), product, product}));
}

TEST_F(AboutBox, MissingPicturesAreNotShownAndTheLogoStaysClickable) {
    CAboutBox about;
    about.show();
    // Without a bitmap to set its size the link must still cover some area, or there would be
    // nothing to click. The click goes to the centre of whatever size it has.
    EXPECT_FALSE(about.LogoLink()->size().isEmpty());
    QTest::mouseClick(about.LogoLink(), Qt::LeftButton, {}, about.LogoLink()->rect().center());
    EXPECT_EQ(opener_.Opened(), QStringList{CAboutBox::LogoUrl()});
}

// The inner block destroys the first box before the second is made. OK must hide the box and leave
// Accepted as its result; for Escape only the hiding is checked.
TEST_F(AboutBox, OkAndEscapeClose) {
    {
        CAboutBox about;
        about.show();
        QTest::mouseClick(about.findChild<QPushButton*>("1"), Qt::LeftButton);
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }
    CAboutBox about;
    about.show();
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

}  // namespace
