/*
 * Checks how a resource kind and name form a path, and that an override set for testing is found
 * until the overrides are cleared.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

namespace {

TEST(Resources, PathsAndOverrides) {
    EXPECT_EQ(platform::ResourcePath(platform::ResourceKind::Picture, "153"), ":/res/picture/153");
    EXPECT_EQ(platform::ResourcePath(platform::ResourceKind::Bitmap, "STDWU"), ":/res/bitmap/STDWU");
    // Shows first that 99999 is absent, so the later hit can only come from the override. The
    // number and the text "99999" name the same entry.
    EXPECT_FALSE(platform::FindResource(platform::ResourceKind::Region, 99999).has_value());

    platform::SetResourceForTesting(platform::ResourceKind::Region, "99999", "bytes");
    EXPECT_EQ(platform::FindResource(platform::ResourceKind::Region, 99999), QByteArray("bytes"));
    EXPECT_FALSE(platform::FindResource(platform::ResourceKind::Picture, 99999).has_value());  // kinds apart
    platform::ClearResourcesForTesting();
    EXPECT_FALSE(platform::FindResource(platform::ResourceKind::Region, 99999).has_value());
}

}  // namespace
