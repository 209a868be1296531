#include "links/hyper_link.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include "links/hyper_link_thread.h"
#include "platform/message_box.h"
#include "tests/links/link_test_support.h"

namespace {

// The .invalid top-level domain is reserved and never resolves, so this address leads nowhere even
// if a real opener got it.
const QString kUrl = QStringLiteral("http://example.invalid/frog");

// A window holding one link at a fixed place (no layout), shown and active so that focus works.
class LinkWindow : public testing::Test {
protected:
    // The window owns the link through Qt's parent relation. The link is still unbound on return:
    // text, alignment and template rectangle are in place first, because binding, which happens on
    // Show(), sizes the link from all three.
    CHyperLink* MakeLink(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
        window_.resize(400, 200);
        auto* link = new CHyperLink(text, &window_);
        link->setAlignment(alignment);
        link->setGeometry(kTemplate);
        return link;
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on to its next line.
    void Show() {
        window_.show();
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    // Measures the link's present font and text, so call it after binding: that underlines the
    // font and may replace an empty text by the address.
    static QSize TextExtent(const CHyperLink& link) { return QFontMetrics(link.font()).size(0, link.text()); }

    static constexpr QRect kTemplate{40, 50, 300, 60};
    // Declared before window_ and so destroyed after it: the links go first, then the opener waits
    // for threads still running and uninstalls itself.
    plimbo_test::RecordingOpener opener_;
    QWidget window_;
};

TEST_F(LinkWindow, LooksLikeALinkOnceBound) {
    CHyperLink* link = MakeLink(kUrl);
    Show();
    EXPECT_TRUE(link->IsBound());
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(CHyperLink::GetHandCursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->toolTip(), kUrl);
    EXPECT_EQ(link->GetURL(), kUrl) << "the text is the address when none was given";
    EXPECT_FALSE(link->autoFillBackground()) << "the parent's background shows through";

    // Antialiased glyph edges blend with the background, so one clearly blue pixel is enough. The
    // link colour (0, 0, 255) passes all three limits, while a light grey such as (240, 240, 240)
    // has enough blue but fails on red and green.
    const QImage image = link->grab().toImage();
    bool blue = false;
    for (int y = 0; y < image.height() && !blue; ++y) {
        for (int x = 0; x < image.width() && !blue; ++x) {
            const QColor c = image.pixelColor(x, y);
            blue = c.blue() > 200 && c.red() < 80 && c.green() < 80;
        }
    }
    EXPECT_TRUE(blue) << "the text is drawn in the link colour";
}

TEST_F(LinkWindow, IsActiveWhilePressedOrFocused) {
    CHyperLink* link = MakeLink(kUrl);
    // Created before Show() so that it appears with the window; a child added to a visible window
    // stays hidden, and a hidden widget does not get the focus.
    auto* other = new QWidget(&window_);
    other->setFocusPolicy(Qt::StrongFocus);
    Show();
    link->setFocus();
    EXPECT_TRUE(link->hasFocus());
    EXPECT_TRUE(link->IsActive());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 128, 128));
    other->setFocus();
    EXPECT_FALSE(link->IsActive());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // The focus is on the other widget at this point, so the link can only have gained it through
    // the press.
    QTest::mousePress(link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(link->hasFocus()) << "a press takes the focus";
    EXPECT_TRUE(link->IsActive());
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(2, 2));
}

TEST_F(LinkWindow, AClickOpensTheAddressAndAReleaseOffTheLinkDoesNot) {
    CHyperLink* link = MakeLink(kUrl);
    Show();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opener_.Opened(), QStringList{kUrl});

    // The position is relative to the link. With the link's corner at (40, 50), (-30, -30) is (10,
    // 20) in the window: off the link but still inside its parent.
    QTest::mousePress(link, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(link, QPoint(-30, -30));
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_EQ(opener_.Opened(), QStringList{kUrl}) << "released off the link";

    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(opener_.Opened(), QStringList{kUrl}) << "only the left button opens";
}

// Uses a dialog of its own instead of window_, because the last step needs a parent that reacts to
// Escape.
TEST_F(LinkWindow, SpaceOpensWhileFocusedAndOtherKeysGoOn) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* link = new CHyperLink(kUrl, &dialog);
    layout->addWidget(link);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    link->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), link);

    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_EQ(opener_.Opened(), QStringList{kUrl});
    // keyClick sends a fresh press and release, so the auto-repeat press of a held key is built by
    // hand. sendEvent handles it before returning, which a stack object requires.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), /*autorep=*/true);
    QApplication::sendEvent(link, &repeat);
    QTest::keyClick(link, Qt::Key_A);
    EXPECT_EQ(opener_.Opened(), QStringList{kUrl}) << "a held Space or another key opens nothing more";

    // The link must leave this key unaccepted. Qt then passes it on to the parent, and QDialog
    // answers Escape with reject().
    QTest::keyClick(link, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible()) << "Escape reached the dialog";
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(LinkWindow, SetUrlBeforeBindingOnlyStoresTheAddress) {
    CHyperLink* link = MakeLink(QStringLiteral("Product web site"));
    // SetURL returns the address it replaces: empty here, and kUrl on the second call below.
    EXPECT_TRUE(link->SetURL(kUrl).isEmpty());
    EXPECT_FALSE(link->IsBound());
    EXPECT_TRUE(link->toolTip().isEmpty());
    EXPECT_EQ(link->geometry(), kTemplate);

    // Showing the window binds the link, and only then do the tooltip and the fitted size appear.
    Show();
    EXPECT_EQ(link->toolTip(), kUrl);
    EXPECT_EQ(link->text(), QStringLiteral("Product web site"));
    EXPECT_EQ(link->size(), TextExtent(*link));

    EXPECT_EQ(link->SetURL(QStringLiteral("http://example.invalid/other")), kUrl);
    EXPECT_EQ(link->toolTip(), QStringLiteral("http://example.invalid/other"));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(opener_.Opened(), QStringList{QStringLiteral("http://example.invalid/other")});
}

TEST_F(LinkWindow, AnEmptyTextShowsTheAddress) {
    // SetURL comes after construction, so the text cannot be filled in from the address before
    // binding.
    CHyperLink* link = MakeLink({});
    link->SetURL(kUrl);
    Show();
    EXPECT_EQ(link->text(), kUrl);
}

TEST_F(LinkWindow, AutoSizeKeepsTheEdgeItsAlignmentNames) {
    struct Case {
        Qt::Alignment alignment;
        const char* name;
    };
    const Case cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, "left"},
        {Qt::AlignRight | Qt::AlignTop, "right"},
        {Qt::AlignHCenter | Qt::AlignTop, "centre"},
        {Qt::AlignLeft | Qt::AlignVCenter, "vertical centre"},
    };
    window_.resize(400, 200);
    for (const Case& c : cases) {
        auto* link = new CHyperLink(kUrl, &window_);
        link->setAlignment(c.alignment);
        link->setGeometry(kTemplate);
        link->PreSubclassWindow();
        const QRect r = link->geometry();
        EXPECT_EQ(r.size(), TextExtent(*link)) << c.name;
        if (c.alignment & Qt::AlignRight) {
            EXPECT_EQ(r.x() + r.width(), kTemplate.x() + kTemplate.width()) << c.name;
        } else if (c.alignment & Qt::AlignHCenter) {
            EXPECT_LE(std::abs(2 * r.x() + r.width() - (2 * kTemplate.x() + kTemplate.width())), 1) << c.name;
        } else {
            EXPECT_EQ(r.x(), kTemplate.x()) << c.name;
        }
        if (c.alignment & Qt::AlignVCenter) {
            EXPECT_LE(std::abs(2 * r.y() + r.height() - (2 * kTemplate.y() + kTemplate.height())), 1)
                << c.name;
        } else {
            EXPECT_EQ(r.y(), kTemplate.y()) << c.name;
        }
        link->PositionWindow();
        EXPECT_EQ(link->geometry(), r) << c.name << ": sizing again changes nothing";
        delete link;
    }
}

TEST_F(LinkWindow, APictureLinkShowsOnlyItsPictureAndStaysClickable) {
    // At 66 the picture is taller than the 60 of the template, so the link has to grow in height
    // as well as shrink in width.
    QPixmap picture(250, 66);
    picture.fill(QColor(200, 30, 30));
    CHyperLink* link = MakeLink({}, Qt::AlignCenter);
    link->SetPicture(picture);
    link->SetURL(kUrl);
    // Both links cover the same part of the window. That does no harm here, since grab() renders
    // one widget and QTest sends its events straight to the widget it is given.
    CHyperLink* empty = MakeLink({});
    empty->SetPicture(QPixmap());
    empty->SetURL(kUrl);
    Show();

    EXPECT_EQ(link->size(), QSize(250, 66));
    const QImage image = link->grab().toImage();
    EXPECT_EQ(image.pixelColor(125, 33), QColor(200, 30, 30));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(200, 30, 30));
    EXPECT_EQ(image.pixelColor(249, 65), QColor(200, 30, 30)) << "no text drawn over the picture";
    EXPECT_EQ(link->toolTip(), kUrl);

    EXPECT_EQ(empty->geometry(), kTemplate) << "a missing picture keeps the place";
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(125, 33));
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(10, 10));
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(opener_.Opened(), (QStringList{kUrl, kUrl}));
}

TEST(LinkThread, AFailureBeepsAndShowsItsReasonOnTheUserInterfaceThread) {
    plimbo_test::RecordingOpener opener(2);
    platform::ScriptedMessageBoxes boxes;
    QThread* shownOn = nullptr;
    // Notes the thread that asks for the box. It stays null if no box is shown, so the last
    // expectation would fail then too.
    boxes.onShow = [&](const platform::MessageRequest&) { shownOn = QThread::currentThread(); };

    CHyperLinkThread::Begin(kUrl);
    // Must precede the checks on boxes: the link thread only queues its failure, and Opened() runs
    // the queued part on this thread.
    EXPECT_EQ(opener.Opened(), QStringList{kUrl});
    ASSERT_EQ(boxes.Count(), 1u);
    const platform::MessageRequest shown = boxes.Shown().front();
    EXPECT_EQ(shown.text, QStringLiteral("Can't open link:\n\nThe specified file was not found."));
    EXPECT_EQ(shown.icon, platform::MessageIcon::Exclamation);
    EXPECT_EQ(shown.buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(shownOn, qApp->thread());
}

TEST(LinkThread, ASuccessShowsNothing) {
    // 33 is one above 32, the highest number with a failure text in the table below, so this pins
    // the boundary of success.
    plimbo_test::RecordingOpener opener(33);
    platform::ScriptedMessageBoxes boxes;
    for (int i = 0; i < 3; ++i) CHyperLinkThread::Begin(kUrl + QString::number(i));
    // Checks the number of addresses and not their order, which depends on how the threads are
    // scheduled.
    EXPECT_EQ(opener.Opened().size(), 3);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(LinkThread, EveryFailureNumberHasItsText) {
    struct Case {
        int result;
        const char* text;
    };
    const Case cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30,
         "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {1, "Unknown Error (1) occurred."},
        {-7, "Unknown Error (-7) occurred."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CHyperLinkThread::ErrorText(c.result), QString::fromLatin1(c.text)) << c.result;
        EXPECT_EQ(CHyperLinkThread::FailureMessage(c.result),
                  "Can't open link:\n\n" + QString::fromLatin1(c.text));
    }
}

}  // namespace
