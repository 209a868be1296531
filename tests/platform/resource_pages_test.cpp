// The program's own resources, mapped from its file: their pages go back after a decode, those of the
// resources around it too, and come again when read.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/picture.h"
#include "platform/resources.h"

namespace {

// How many of the whole pages inside `bytes` are mapped into this process now (/proc/self/pagemap).
int MappedPages(const QByteArray& bytes) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(bytes.constData());
    const uintptr_t first = (begin + page - 1) / page;
    const uintptr_t end = (begin + static_cast<uintptr_t>(bytes.size())) / page;
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    int mapped = 0;
    for (uintptr_t p = first; p < end; ++p) {
        uint64_t entry = 0;
        if (pread(fd, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) != sizeof entry) break;
        if (entry & (uint64_t{1} << 63)) ++mapped;
    }
    close(fd);
    return mapped;
}

void Touch(const QByteArray& bytes) {
    const volatile char* data = bytes.constData();
    for (qsizetype i = 0; i < bytes.size(); i += 512) (void)data[i];
}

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

TEST(ResourcePages, ADecodeGivesBackThePagesOfTheResourcesAroundItToo) {
    // The background picture is the largest: pages of its own lie wholly inside it.
    const auto neighbour = platform::FindResource(platform::ResourceKind::Picture, 187);
    ASSERT_TRUE(neighbour);
    Touch(*neighbour);  // as the kernel's mapping around a fault does
    const int touched = MappedPages(*neighbour);
    ASSERT_GT(touched, 0) << "no whole page inside the picture, or no /proc/self/pagemap";
    platform::Picture picture;
    ASSERT_TRUE(picture.LoadResource(153));
    EXPECT_EQ(MappedPages(*neighbour), 0) << "of " << touched;
    Touch(*neighbour);
    EXPECT_EQ(MappedPages(*neighbour), touched);  // read again from the file
}

}  // namespace
