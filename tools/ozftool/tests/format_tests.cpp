/*
 * Pins the exact text of each formatter with values at the edges of its arithmetic or its buffer,
 * and holds the member line to the columns of the heading.
 */
#include "ToolFormat.h"

#include <gtest/gtest.h>

#include <string>

using namespace ozftool;

namespace {

TEST(FormatFileTime, GivesTheUtcCalendarTime) {
    struct Case {
        uint64_t fileTime;
        const char* text;
    };
    // 9999999 is one interval short of a second and is cut, not rounded. The later dates cover the
    // start of 1970, a year's last second, a leap day and 2100, which has no 29 February; the
    // largest value needs a fifth digit for its year.
    const Case cases[] = {
        {0, "1601-01-01 00:00:00"},
        {9999999, "1601-01-01 00:00:00"},
        {116444736000000000ull, "1970-01-01 00:00:00"},
        {125911583990000000ull, "1999-12-31 23:59:59"},
        {133536836960000000ull, "2024-02-29 12:34:56"},
        {157520160000000000ull, "2100-03-01 00:00:00"},
        {0xFFFFFFFFFFFFFFFFull, "60056-05-28 05:36:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[32];
        FormatFileTime(c.fileTime, out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
}

TEST(FormatAttributes, ShowsTheValueAndTheLetters) {
    struct Case {
        uint32_t attributes;
        const char* text;
    };
    // 0x80 has no letter of its own, and 0x2027 shows that two digits are only the least width.
    const Case cases[] = {{0x00, "0x00 ...."},
                          {0x21, "0x21 R..A"},
                          {0x07, "0x07 RHS."},
                          {0x80, "0x80 ...."},
                          {0x2027, "0x2027 RHSA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[24];
        FormatAttributes(c.attributes, out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
}

TEST(PrintableName, ReplacesControlCharactersAndCutsToFit) {
    char out[16];
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and b is one. Byte 0xE9 lies above the control range and stays.
    PrintableName("a\x01"
                  "b\x1b[2J\x7f"
                  "\xe9.txt",
                  out, sizeof out);
    EXPECT_STREQ(out, "a?b?[2J?\xe9.txt");
    char small[4];
    PrintableName("abcdef", small, sizeof small);
    EXPECT_STREQ(small, "abc");
}

TEST(FormatMemberLine, PutsEachFieldUnderItsColumn) {
    char line[256];
    FormatMemberLine(1234, 567, 133536836960000000ull, 0x20, "sub\\a.txt", line, sizeof line);
    std::string text = line;
    std::string heading = kListHeading;
    EXPECT_EQ(text, "      1234         567  2024-02-29 12:34:56  0x20 ...A   sub\\a.txt");
    // Both begin at 10 + 2 + 10 + 2 = 24.
    EXPECT_EQ(text.find("2024"), heading.find("modified"));
    EXPECT_EQ(text.find("0x20"), heading.find("attributes"));
    EXPECT_EQ(text.find("sub\\a.txt"), heading.find("name"));
}

} // namespace
