// The program's own resources, mapped from its file: their pages go back after a decode and come again.
#include <gtest/gtest.h>

#include "platform/picture.h"
#include "platform/resources.h"

namespace {

TEST(ResourcePages, AReleasedPictureReadsAndDecodesAsBefore) {
    const auto mapped = platform::FindResource(platform::ResourceKind::Picture, 153);
    ASSERT_TRUE(mapped);
    const QByteArray before(mapped->constData(), mapped->size());  // a copy
    platform::Picture first;
    ASSERT_TRUE(first.LoadResource(153));  // decodes, then gives the pages back
    platform::ReleaseResourcePages(*mapped);
    EXPECT_EQ(*mapped, before);
    platform::Picture second;
    ASSERT_TRUE(second.LoadResource(153));
    EXPECT_EQ(second.Image(), first.Image());
}

}  // namespace
