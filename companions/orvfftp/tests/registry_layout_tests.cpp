// Which data type names may be registered, and the key each one names.
#include "DownloaderRegistryLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A name must be one single key name. Backslash separates keys in a registry path, so a name that
// holds one would reach a deeper or different key; spaces and dots are allowed.
TEST(DataTypeName, OneKeyNameOfBoundedLength) {
    std::string longest(orvfftp::kMaxDataTypeNameLength, 'n');
    std::string tooLong(orvfftp::kMaxDataTypeNameLength + 1, 'n');
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"Gorvath_skinfile", true},
        {"a", true},
        {longest.c_str(), true},
        {"with space.x", true},
        {nullptr, false},
        {"", false},
        {tooLong.c_str(), false},
        {"a\\b", false},
        {"\\", false},
        {"trailing\\", false},
        {"..\\..\\Run", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(orvfftp::IsValidDataTypeName(c.name), c.valid);
        // The path starts uninitialized, so the empty text expected after a refusal must have been
        // written by DataTypeKeyPath itself.
        char path[orvfftp::kDataTypeKeyPathCapacity];
        EXPECT_EQ(orvfftp::DataTypeKeyPath(c.name, path, sizeof path), c.valid);
        if (c.valid)
            EXPECT_EQ(std::string(path), std::string(orvfftp::kFileDataTypesKey) + "\\" + c.name);
        else
            EXPECT_STREQ(path, "");
    }
}

TEST(DataTypeName, KeyPathThatDoesNotFitIsRefused) {
    // The size of the key constant already counts its terminator. The three extra bytes take the
    // backslash and two letters, so "ab" fits exactly and "abc" is one byte too long.
    char path[sizeof orvfftp::kFileDataTypesKey + 3];
    EXPECT_TRUE(orvfftp::DataTypeKeyPath("ab", path, sizeof path));
    EXPECT_FALSE(orvfftp::DataTypeKeyPath("abc", path, sizeof path));
    // The buffer still held the path for "ab"; a refusal must clear it.
    EXPECT_STREQ(path, "");
}

// Unlike a type name, a registered text may be empty. Null is refused, and the limit itself is
// still accepted.
TEST(RegisteredText, BoundedLength) {
    std::string longest(orvfftp::kMaxRegisteredTextLength, 'p');
    std::string tooLong(orvfftp::kMaxRegisteredTextLength + 1, 'p');
    EXPECT_TRUE(orvfftp::IsRegisteredTextInBounds(""));
    EXPECT_TRUE(orvfftp::IsRegisteredTextInBounds(longest.c_str()));
    EXPECT_FALSE(orvfftp::IsRegisteredTextInBounds(tooLong.c_str()));
    EXPECT_FALSE(orvfftp::IsRegisteredTextInBounds(nullptr));
}

} // namespace
