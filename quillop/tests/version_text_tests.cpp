#include "VersionText.h"

#include <gtest/gtest.h>

namespace {

struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

const CompareCase kCompareCases[] = {
    {"1.0.0.0", "1.0.0.0", 0},
    {"0.0.0.0", "0.0.0.0", 0},
    {"1.0.0.0", "2.0.0.0", -1},
    {"2.0.0.0", "1.5.0.0", 1},
    {"1.2.0.0", "1.3.0.0", -2},
    {"1.3.0.0", "1.2.9.9", 2},
    {"1.2.3.0", "1.2.4.0", -3},
    {"1.2.5.0", "1.2.4.0", 3},
    {"1.2.3.4", "1.2.3.5", -4},
    {"1.2.3.6", "1.2.3.5", 4},
    // Numbers compare as numbers, not as text.
    {"10.0.0.0", "9.0.0.0", 1},
    {"1.10.0.0", "1.9.0.0", 2},
    // Missing numbers count as 0.
    {"1.2", "1.2.0.0", 0},
    {"", "0.0.0.0", 0},
    {"1", "1.0.0.1", -4},
    {"abc", "0.0.0.0", 0},
    // Signed: a negative number is smaller.
    {"-1.0.0.0", "0.0.0.0", -1},
    // Numbers too large for an int neither overflow nor wrap.
    {"99999999999.0.0.0", "1.0.0.0", 1},
};

TEST(VersionText, ComparesNumberByNumber) {
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareVersionText(c.a, c.b), c.expected);
    }
}

TEST(VersionText, FormatsTheFourWords) {
    char text[32];
    FormatVersionText(0x00020005u, 0x0003FFFFu, text, sizeof text);
    EXPECT_STREQ(text, "2.5.3.65535");
    FormatVersionText(0, 0, text, sizeof text);
    EXPECT_STREQ(text, kNoVersionText);
}

TEST(VersionText, FormatIsCutToItsBuffer) {
    char text[6];
    FormatVersionText(0x00010002u, 0x00030004u, text, sizeof text);
    EXPECT_STREQ(text, "1.2.3");
}

} // namespace
