#include "weather/text_between.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* source;
    const char* start;
    const char* end;
    int n;
    const char* expected;
};

TEST(TextBetweenTest, CutsTheTextAfterTheNthStartMark) {
    const Case cases[] = {
        {"ort=@Berlin@", "ort=@", "@", 0, "Berlin"},
        {"x ort=@@", "ort=@", "@", 0, ""},
        {"ort=@Berlin", "ort=@", "@", 0, ""},  // no end mark
        {"art=@x@", "ort=@", "@", 0, ""},      // no start mark
        {"", "<", ">", 0, ""},
        {"<a><b><c>", "<", ">", 0, "a"},
        {"<a><b><c>", "<", ">", 2, "c"},
        {"<a><b><c>", "<", ">", 3, ""},  // fewer than n + 1 start marks
        {"<a><b>", "<", ">", -4, "a"},   // a negative count is the first pass
        // The end mark is searched from behind the start mark, not from the search position.
        {"<>x", "<", "<", 0, ""},
        // Between passes the search moves on by the END mark's length from the start mark found: here by
        // 2, which skips the "<" at 1 (a step by the start mark's length would find it) ...
        {"<<aXY", "<", "XY", 1, ""},
        // ... and finds the "<" at 2, inside the first result (a step past the end mark would not).
        {"<a<bXY", "<", "XY", 1, "b"},
        {"<Dedaro x<y Dedaro>", "<", "Dedaro>", 1, "y "},
        {"<abcdef<gDedaro>", "<", "Dedaro>", 1, "g"},
        {"<abcde<gDedaro>", "<", "Dedaro>", 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBetween(c.source, c.start, c.end, c.n), c.expected)
            << c.source << " between " << c.start << " and " << c.end << ", n = " << c.n;
    }
}

}  // namespace
