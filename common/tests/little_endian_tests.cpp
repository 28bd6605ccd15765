/*
 * Checks GetU32, PutU32 and AppendU32 against one table of values and their bytes, lowest byte
 * first, so that what one writes the other reads.
 */
#include "LittleEndian.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    uint32_t value;
    uint8_t bytes[4];
};

// The four bytes of 0x12345678 all differ, so two of them swapped would show; 0x80000001 sets the
// highest and the lowest bit.
constexpr Case kCases[] = {
    {0x00000000u, {0x00, 0x00, 0x00, 0x00}}, {0x00000009u, {0x09, 0x00, 0x00, 0x00}},
    {0x12345678u, {0x78, 0x56, 0x34, 0x12}}, {0x80000001u, {0x01, 0x00, 0x00, 0x80}},
    {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
};

TEST(LittleEndian, LeastSignificantByteFirst) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GetU32(c.bytes), c.value);
        uint8_t put[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        PutU32(put + 1, c.value);
        EXPECT_EQ(put[0], 0xAA); // nothing outside the four bytes is touched
        EXPECT_EQ(std::vector<uint8_t>(put + 1, put + 5),
                  std::vector<uint8_t>(c.bytes, c.bytes + 4));
        EXPECT_EQ(put[5], 0xAA);
        // The byte already there must stay in front: appending adds to the vector and does not
        // replace it.
        std::vector<uint8_t> appended = {0x01};
        AppendU32(appended, c.value);
        EXPECT_EQ(appended,
                  (std::vector<uint8_t>{0x01, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]}));
    }
}

} // namespace
