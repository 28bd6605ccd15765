/*
 * Checks the text helpers against tables of inputs and expected answers: hexadecimal digits, UTF-8
 * shapes, ASCII folding, percent coding and fields with a length in front. Most rows sit at the
 * edge of a rule, with refused inputs next to the nearest accepted ones. The looped tests name the
 * current row with SCOPED_TRACE, so a failure tells which input broke. The tests share no state
 * and can run in any order.
 */
#include "Text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Text, HexDigitsInEitherOrOneCase) {
    struct Case {
        char c;
        // The value of the digit, or -1 where the character is no digit in the case asked for.
        int any, lowerOnly, upperOnly;
    };
    // '/' and ':' stand just outside '0' to '9' in ASCII, and 'g' and 'G' just past the last
    // letters. '\xe0' is negative where char is signed, so it also covers code that would index a
    // table with the plain character.
    const Case cases[] = {{'0', 0, 0, 0},    {'9', 9, 9, 9},    {'a', 10, 10, -1},
                          {'f', 15, 15, -1}, {'A', 10, -1, 10}, {'F', 15, -1, 15},
                          {'g', -1, -1, -1}, {'G', -1, -1, -1}, {'/', -1, -1, -1},
                          {':', -1, -1, -1}, {'\0', -1, -1, -1}, {'\xe0', -1, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(HexValue(c.c), c.any);
        EXPECT_EQ(HexValue(c.c, HexCase::Lower), c.lowerOnly);
        EXPECT_EQ(HexValue(c.c, HexCase::Upper), c.upperOnly);
    }
    const uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(HexEncode(bytes, sizeof bytes), "000fa5ff");
    // Starts with text in it, so that the result shows AppendHex adding to the string instead of
    // replacing it.
    std::string upper = "x";
    AppendHex(upper, bytes, sizeof bytes, HexCase::Upper);
    EXPECT_EQ(upper, "x000FA5FF");
}

TEST(Text, Utf8OnlyInShortestWellFormedShapes) {
    // The last sequence is U+10FFFF, the highest code point there is.
    EXPECT_TRUE(IsValidUtf8("plain \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"));
    // Characters of one, two, three and four bytes: ten bytes, but a length of 4.
    EXPECT_EQ(Utf8Length("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"), 4u);
    // Overlong forms (c0 af and e0 80 af both spell '/'), a surrogate (ed a0 80 is U+D800), values
    // past U+10FFFF (f4 90 80 80 is U+110000), sequences cut short, and bytes that cannot start or
    // continue a character where they stand.
    for (const char* bad : {"\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xed\xa0\x80",
                            "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xc3",
                            "\xe2\x82", "\xff", "\x80", "a\xc3(", "\xe2\x28\xa1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(IsValidUtf8(bad));
    }
}

TEST(Text, FoldingChangesOnlyAsciiLetters) {
    // '@', '[', '`' and '{' are the ASCII neighbours of 'A', 'Z', 'a' and 'z', so a range that is
    // off by one shows here. The two bytes of the non-ASCII capital stay as they are.
    EXPECT_EQ(FoldAscii("Skin_01.OZF \xc3\x84 @[`{"), "skin_01.ozf \xc3\x84 @[`{");
}

TEST(Text, PercentCodingRoundTripsAndRefusesBrokenEscapes) {
    EXPECT_EQ(PercentEncode("a b/\xc3\xbc~-._Z9"), "a%20b%2F%C3%BC~-._Z9");
    struct Case {
        const char* text;
        bool plusIsBlank;
        // No value means refused, which differs from the empty string that an empty input decodes
        // to.
        std::optional<std::string> decoded;
    };
    // "%+1" is there because number parsers such as strtol take a sign, while an escape needs two
    // hexadecimal digits. "%00" must give a string of one zero byte, not an empty one.
    const Case cases[] = {
        {"a%20b", false, "a b"},    {"a+b", true, "a b"},      {"a+b", false, "a+b"},
        {"%e2%82%AC", false, "\xe2\x82\xac"}, {"%00", false, std::string(1, '\0')},
        {"%", false, std::nullopt}, {"a%2", false, std::nullopt}, {"%zz", false, std::nullopt},
        {"%+1", true, std::nullopt}, {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PercentDecode(c.text, c.plusIsBlank), c.decoded);
    }
    const std::string all = [] {
        std::string s;
        // The counter is an int because an unsigned char would wrap to 0 and never reach 256.
        for (int b = 0; b < 256; ++b)
            s.push_back(static_cast<char>(b));
        return s;
    }();
    EXPECT_EQ(PercentDecode(PercentEncode(all), false), all);
}

TEST(Text, LengthPrefixedFieldsStayInsideTheirRecord) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t pos, limit;
        bool taken;
        size_t length, end;
    };
    // The length is four bytes, lowest first. "from the middle" starts at 1, reads length 2 from
    // bytes 1 to 4, takes 'x' and 'y' at 5 and 6 and ends at 7, leaving 'z'. For "huge length" a
    // 32-bit sum of 4 and 0xffffffff wraps to 3 and would seem to fit in the five bytes.
    const Case cases[] = {
        {"exact fit", {3, 0, 0, 0, 'a', 'b', 'c'}, 0, 16, true, 3, 7},
        {"empty field", {0, 0, 0, 0}, 0, 16, true, 0, 4},
        {"from the middle", {9, 2, 0, 0, 0, 'x', 'y', 'z'}, 1, 16, true, 2, 7},
        {"one byte short", {4, 0, 0, 0, 'a', 'b', 'c'}, 0, 16, false, 0, 0},
        {"length past the limit", {3, 0, 0, 0, 'a', 'b', 'c'}, 0, 2, false, 0, 0},
        {"huge length", {0xff, 0xff, 0xff, 0xff, 'a'}, 0, ~size_t{0}, false, 0, 0},
        {"no room for the length", {3, 0, 0}, 0, 16, false, 0, 0},
        {"at the end", {0, 0, 0, 0}, 4, 16, false, 0, 0},
        {"past the end", {0, 0, 0, 0}, 9, 16, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t pos = c.pos;
        const uint8_t* field = nullptr;
        size_t length = 0;
        ASSERT_EQ(TakeField(c.bytes.data(), c.bytes.size(), pos, c.limit, field, length),
                  c.taken);
        // For a refused row only the answer is checked; its length and end columns carry no
        // expectation.
        if (c.taken) {
            EXPECT_EQ(length, c.length);
            // The field points into the record itself, just past the four length bytes, so it is
            // valid only as long as the record.
            EXPECT_EQ(field, c.bytes.data() + c.pos + 4);
            EXPECT_EQ(pos, c.end);
        }
    }
}

} // namespace
