// Copies into fixed buffers are cut to fit and always terminated; comparisons ignore only the
// case of ASCII letters.
#include "BoundedText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BoundedText, CopyAndAppendCutToFit) {
    char buf[6];
    // Six bytes hold exactly "abcde" and its terminator. The sixth letter below has no place, so
    // the copy keeps the first five and returns false.
    EXPECT_TRUE(CopyText(buf, sizeof buf, "abcde"));
    EXPECT_STREQ(buf, "abcde");
    EXPECT_FALSE(CopyText(buf, sizeof buf, "abcdef"));
    EXPECT_STREQ(buf, "abcde");
    EXPECT_TRUE(CopyText(buf, sizeof buf, nullptr));
    EXPECT_STREQ(buf, "");

    EXPECT_TRUE(CopyText(buf, sizeof buf, "ab"));
    EXPECT_TRUE(AppendText(buf, sizeof buf, "cd"));
    // "abcd" leaves one place before the terminator, so only the x of "xyz" goes in.
    EXPECT_FALSE(AppendText(buf, sizeof buf, "xyz"));
    EXPECT_STREQ(buf, "abcdx");

    EXPECT_TRUE(CopyText(buf, sizeof buf, "a"));
    EXPECT_TRUE(AppendTextN(buf, sizeof buf, "bcdef", 2));
    EXPECT_STREQ(buf, "abc");
    EXPECT_TRUE(AppendTextN(buf, sizeof buf, "d", 10)); // n beyond the text's end
    EXPECT_STREQ(buf, "abcd");
    EXPECT_FALSE(CopyText(buf, 0, "a"));
}

TEST(BoundedText, AppendToABufferWithoutTerminatorCutsAtItsEnd) {
    char buf[4];
    std::memset(buf, 'x', sizeof buf);
    // No terminator lies within the four bytes, so the length search has to stop at the buffer's
    // size. The last byte then becomes the terminator, which leaves three of the x's.
    EXPECT_FALSE(AppendText(buf, sizeof buf, "y"));
    EXPECT_STREQ(buf, "xxx");
    EXPECT_EQ(BoundedLength("abc", 2), 2u);
    EXPECT_EQ(BoundedLength("abc", 10), 3u);
}

TEST(BoundedText, CaseIgnoredForAsciiLettersOnly) {
    EXPECT_TRUE(EqualsNoCase("Gorvath_SkinFile", "GORVATH_skinfile"));
    EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
    EXPECT_TRUE(EqualsNoCase(nullptr, ""));
    // These two bytes differ only by 0x20, as the two cases of an ASCII letter do, so folding by
    // that bit alone would wrongly match them.
    EXPECT_FALSE(EqualsNoCase("\xE9", "\xC9")); // not an ASCII letter
    EXPECT_TRUE(EqualsNoCaseN("-REGISTERED", "-register", 9));
    EXPECT_FALSE(EqualsNoCaseN("-REG", "-register", 9));
    char line[] = "-fa.ozf \xE9";
    AsciiUpperInPlace(line);
    EXPECT_STREQ(line, "-FA.OZF \xE9");
}

} // namespace
