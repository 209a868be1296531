/*
 * Checks that a seed fixes the random sequence and that the numbers stay between 0 and 32767.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<int> Draw(unsigned seed, int n) {
    // Seeding restarts the shared generator; without it a second draw would continue the first and
    // the two could not be compared.
    platform::SeedRandom(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(platform::Random());
    return out;
}

TEST(Random, SameSeedSameSequenceAndNeighbouringSeedsDiffer) {
    EXPECT_EQ(Draw(1765000000u, 50), Draw(1765000000u, 50));
    EXPECT_NE(Draw(1765000000u, 50), Draw(1765000001u, 50));
}

TEST(Random, StaysInRangeAndCoversIt) {
    platform::SeedRandom(42);
    std::set<int> lowBits;
    for (int i = 0; i < 20000; ++i) {
        const int r = platform::Random();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        lowBits.insert(r % 4);
    }
    EXPECT_EQ(lowBits.size(), 4u);  // "random mod 4" must reach every successor
}

}  // namespace
