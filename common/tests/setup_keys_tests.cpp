#include "SetupKeys.h"
#include "TestRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A setup key of its own, so that no installation on the machine is touched.
const char* const kTestId = "SetupKeysTest";
const std::string kTestKey = std::string("Software\\Quenlar\\Setup\\") + kTestId;

struct ReadCase {
    const char* name;
    DWORD type;            // 0: no value
    std::string bytes;     // stored as they are, without a terminator unless it is in them
    const char* expected;  // what the caller's text holds afterwards; null: at most 259
                           // characters of the value (the system may refuse to read it at all)
    bool whole;
};

const std::string k259(259, 'd');
const std::string k260(260, 'd');

const ReadCase kReads[] = {
    {"missing value", 0, "", "", false},
    {"text with its terminator", REG_SZ, std::string("D:\\Games\\Trazzle\0", 17),
     "D:\\Games\\Trazzle", true},
    {"text without its terminator", REG_SZ, "D:\\Games\\Trazzle", "D:\\Games\\Trazzle", true},
    {"expandable text is taken as text", REG_EXPAND_SZ, "D:\\X", "D:\\X", true},
    {"259 characters fit", REG_SZ, k259, k259.c_str(), true},
    {"260 characters are never taken whole", REG_SZ, k260, nullptr, false},
    {"a longer value is not read", REG_SZ, std::string(300, 'd'), "", false},
};

TEST(SetupKeys, DirectoryIsReadAsTextBoundedByWhatWasStored) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        ScopedRegistryValue value =
            c.type == 0 ? ScopedRegistryValue::Absent(kTestKey, "Directory")
                        : ScopedRegistryValue::Bytes(kTestKey, "Directory", c.type, c.bytes);
        char text[300];
        text[0] = 'x';
        EXPECT_EQ(ReadSetupDirectory(kTestId, text, sizeof text), c.whole);
        if (c.expected != nullptr)
            EXPECT_EQ(std::string(text), c.expected);
        else
            EXPECT_EQ(std::string(text), k260.substr(0, std::strlen(text)).substr(0, 259));
    }
}

TEST(SetupKeys, MissingKeyGivesEmptyText) {
    char text[16] = "left over";
    EXPECT_FALSE(ReadMachineString("Software\\Quenlar\\Setup\\NoSuchProductHere", "Directory",
                                   text, sizeof text));
    EXPECT_STREQ(text, "");
}

TEST(SetupKeys, TextIsCutToTheCallersRoom) {
    ScopedRegistryValue value = ScopedRegistryValue::Text(kTestKey, "Directory", "D:\\Games");
    char text[5];
    EXPECT_FALSE(ReadSetupDirectory(kTestId, text, sizeof text));
    EXPECT_STREQ(text, "D:\\G");
}

} // namespace
