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

// Giving the pages back never changes what the bytes read: the program's own are read from its file again,
// and copies (a test's resources) are left alone.
TEST(Resources, ReleasedPagesReadTheSameAfterwards) {
    const QByteArray supplied(5 * 4096, 'x');
    platform::SetResourceForTesting(platform::ResourceKind::Picture, "99998", supplied);
    const auto copy = platform::FindResource(platform::ResourceKind::Picture, 99998);
    ASSERT_TRUE(copy);
    platform::ReleaseResourcePages(*copy);
    EXPECT_EQ(*copy, supplied);
    platform::ClearResourcesForTesting();

    const QByteArray raw = QByteArray::fromRawData(supplied.constData(), supplied.size());
    platform::ReleaseResourcePages(raw);  // not from FindResource
    EXPECT_EQ(supplied, QByteArray(5 * 4096, 'x'));
}

}  // namespace
