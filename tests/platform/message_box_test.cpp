#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

TEST(MessageBoxes, ScriptedServiceRecordsAndAnswers) {
    platform::ScriptedMessageBoxes boxes;
    boxes.QueueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(platform::ShowMessage(nullptr, "first"), MessageAnswer::Ok);
    EXPECT_EQ(
        platform::ShowMessage(nullptr, "question?", "Frage", MessageButtons::YesNo, MessageIcon::Question),
        MessageAnswer::Yes);
    EXPECT_EQ(platform::ShowMessage(nullptr, "again?", "Frage", MessageButtons::YesNo), MessageAnswer::No);

    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "Plimbo");  // a box that names no caption shows the display name
    EXPECT_EQ(shown[1].caption, "Frage");
    EXPECT_EQ(shown[1].icon, MessageIcon::Question);
    EXPECT_EQ(boxes.Texts(), (std::vector<QString>{"first", "question?", "again?"}));
}

TEST(MessageBoxes, ScriptedServiceRestoresThePreviousOne) {
    platform::ScriptedMessageBoxes outer;
    {
        // The inner block ends this object's life first, so the next message must reach outer.
        platform::ScriptedMessageBoxes inner;
        platform::ShowMessage(nullptr, "to inner");
        EXPECT_EQ(inner.Count(), 1u);
    }
    platform::ShowMessage(nullptr, "to outer");
    EXPECT_EQ(outer.Texts(), std::vector<QString>{"to outer"});
}

}  // namespace
