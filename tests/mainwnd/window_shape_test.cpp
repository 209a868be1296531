#include "mainwnd/window_shape.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/message_box.h"
#include "platform/region_data.h"
#include "platform/resources.h"

namespace {

// A frog-like outline: a wide band from row 11, two columns with a gap between them from row 150, and a
// narrow foot ending at row 328.
QRegion FrogOutline() {
    // The band covers rows 11 to 149, the columns x 10 to 69 and 100 to 185, the foot rows 281 to
    // 328. The hit tests below use points on these edges.
    QRegion region(QRect(0, 11, 186, 139));
    region += QRect(10, 150, 60, 131);
    region += QRect(100, 150, 86, 131);
    region += QRect(40, 281, 100, 48);
    return region;
}

// Stores the region in the same byte format that ApplyWindowRegion reads, under its id as text.
void SetRegion(int id, const QRegion& region) {
    platform::SetResourceForTesting(platform::ResourceKind::Region, QString::number(id),
                                    platform::WriteRegionData(platform::FromQRegion(region)));
}

class WindowShapeTest : public testing::Test {
protected:
    void SetUp() override { window_.resize(186, 333); }
    void TearDown() override { platform::ClearResourcesForTesting(); }

    QWidget window_;
    platform::ScriptedMessageBoxes boxes_;
};

// The second region replaces the first instead of being joined to it or cut by it.
TEST_F(WindowShapeTest, TheRegionBecomesTheWindowsMask) {
    SetRegion(140, FrogOutline());
    SetRegion(114, QRegion(QRect(0, 99, 186, 230)));
    EXPECT_TRUE(ApplyWindowRegion(&window_, 140));
    EXPECT_EQ(WindowOutline(&window_), FrogOutline());
    EXPECT_TRUE(ApplyWindowRegion(&window_, 114));
    EXPECT_EQ(WindowOutline(&window_), QRegion(QRect(0, 99, 186, 230)));
    EXPECT_EQ(boxes_.Count(), 0u);
}

// The shape of region 140 is set once and has to survive each failing call, so every case compares
// against it.
TEST_F(WindowShapeTest, EachFailureIsReportedAndKeepsTheShape) {
    SetRegion(140, FrogOutline());
    ASSERT_TRUE(ApplyWindowRegion(&window_, 140));
    platform::RegionData none;  // a valid header without rectangles: no area
    // The rectangle runs from left 10 to right 0, while the bounds in the header are sound, so
    // only the rectangle can cause the refusal.
    QByteArray inverted = platform::WriteRegionData({{0, 0, 10, 10}, {{10, 0, 0, 10}}});
    const struct {
        const char* what;
        std::optional<QByteArray> bytes;  // nullopt: no resource at all
        const char* message;
    } cases[] = {
        {"missing", std::nullopt, "failed to find region"},
        {"empty", QByteArray(), "region has an invalid size"},
        {"not region data", QByteArray("garbage that is long enough to be a header........"),
         "failed to create a region from that data"},
        {"a count that does not match",
         platform::WriteRegionData(platform::FromQRegion(FrogOutline())).chopped(16),
         "failed to create a region from that data"},
        {"an inverted rectangle", inverted, "failed to create a region from that data"},
        {"no rectangles", platform::WriteRegionData(none), "failed to create a region from that data"},
    };
    for (const auto& c : cases) {
        boxes_.Clear();
        // Without this the bytes of the previous case would remain under id 123. The window keeps
        // its outline, as clearing resources does not touch it.
        platform::ClearResourcesForTesting();
        if (c.bytes) platform::SetResourceForTesting(platform::ResourceKind::Region, "123", *c.bytes);
        EXPECT_FALSE(ApplyWindowRegion(&window_, 123)) << c.what;
        // Exactly one box per failure; the count is asserted because the next line takes the first
        // entry.
        ASSERT_EQ(boxes_.Count(), 1u) << c.what;
        const platform::MessageRequest shown = boxes_.Shown()[0];
        EXPECT_EQ(shown.text, c.message) << c.what;
        EXPECT_EQ(shown.caption, "Init Region");
        EXPECT_EQ(shown.buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(WindowOutline(&window_), FrogOutline()) << c.what;
    }

    boxes_.Clear();
    // The region is put back because the loop cleared it. The null window is then the only reason
    // left for the failure.
    SetRegion(140, FrogOutline());
    EXPECT_FALSE(ApplyWindowRegion(nullptr, 140));
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"failed to set the region for that window"});
}

TEST_F(WindowShapeTest, OnTheFrogMeansInsideTheOutlineAndAboveTheStrip) {
    EXPECT_FALSE(IsOnFrog(&window_, QPoint(90, 100)));  // no outline yet: nowhere
    SetRegion(140, FrogOutline());
    ASSERT_TRUE(ApplyWindowRegion(&window_, 140));
    const struct {
        QPoint point;
        bool onFrog;
    } cases[] = {
        {{90, 100}, true},  {{0, 11}, true},    {{185, 149}, true}, {{0, 10}, false},  // above the outline
        {{20, 280}, true},  {{20, 281}, false},  // the strip below row 280 never counts
        {{80, 200}, false},  // between the two columns: inside the bounding box, outside the outline
        {{69, 200}, true},  {{70, 200}, false}, {{100, 200}, true}, {{60, 300}, false},
        {{-1, 50}, false},  {{186, 50}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOnFrog(&window_, c.point), c.onFrog) << c.point.x() << "," << c.point.y();
    }

    SetRegion(114, QRegion(QRect(0, 99, 186, 230)));
    ASSERT_TRUE(ApplyWindowRegion(&window_, 114));
    EXPECT_FALSE(IsOnFrog(&window_, QPoint(90, 98)));  // the upper 99 rows are gone
    EXPECT_TRUE(IsOnFrog(&window_, QPoint(90, 99)));
    EXPECT_FALSE(IsOnFrog(nullptr, QPoint(90, 120)));
}

// The area covers x 85 to 140 and y 289 to 315. Columns 84 and 141 and rows 288 and 316 are the
// first ones outside it.
TEST_F(WindowShapeTest, TheLinkAreaHasExclusiveRightAndBottomEdges) {
    const struct {
        QPoint point;
        bool on;
    } cases[] = {
        {{85, 289}, true},  {{140, 315}, true},  {{141, 289}, false}, {{85, 316}, false},
        {{84, 300}, false}, {{100, 288}, false}, {{112, 302}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOnLinkArea(c.point), c.on) << c.point.x() << "," << c.point.y();
}

}  // namespace
