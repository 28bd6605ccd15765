/*
 * Tests the step that turns a file name from the exchange into one that is used on this computer.
 * MakeLocalFileName keeps the name, maps it to one the receiving program can take, or refuses it,
 * in which case the buffer is left holding an empty string. CanCarryPath is the matching check for
 * a whole path, and the two have to agree: a name that was kept or mapped must pass it.
 */
#include "LocalNames.h"

#include <gtest/gtest.h>

#include <string>

using orvdl::LocalNameResult;
using orvdl::MakeLocalFileName;

namespace {

struct NameCase {
    const char* name;
    LocalNameResult result;
    const char* local;
};

// A blank or '-' becomes '_', one for one, so the three characters in "a - b" give "a___b"; letter
// case is kept. Other problems are refused rather than mapped. Windows reserves device names
// whatever the extension, so nul.ozf would open the device and not a file; the bytes B2 and B9 are
// the superscript digits 2 and 1, which Windows also takes as port numbers.
const NameCase kNames[] = {
    {"red.ozf", LocalNameResult::Same, "red.ozf"},
    {"Red Car.OZF", LocalNameResult::Mapped, "Red_Car.OZF"},
    {"red-car.ozf", LocalNameResult::Mapped, "red_car.ozf"},
    {"-f.ozf", LocalNameResult::Mapped, "_f.ozf"},
    {"a - b.ozf", LocalNameResult::Mapped, "a___b.ozf"},
    {"100%.ozf", LocalNameResult::Same, "100%.ozf"},
    {"..ozf", LocalNameResult::Same, "..ozf"},
    // Folder parts, '..', drives and shares.
    {"..\\evil.ozf", LocalNameResult::Refused, ""},
    {"../evil.ozf", LocalNameResult::Refused, ""},
    {"sub\\red.ozf", LocalNameResult::Refused, ""},
    {"sub/red.ozf", LocalNameResult::Refused, ""},
    {"\\red.ozf", LocalNameResult::Refused, ""},
    {"\\\\server\\share\\red.ozf", LocalNameResult::Refused, ""},
    {"C:\\red.ozf", LocalNameResult::Refused, ""},
    {"C:red.ozf", LocalNameResult::Refused, ""},
    {"..", LocalNameResult::Refused, ""},
    {".", LocalNameResult::Refused, ""},
    {"", LocalNameResult::Refused, ""},
    // Device names, also with an extension or in another letter case.
    {"CON", LocalNameResult::Refused, ""},
    {"nul.ozf", LocalNameResult::Refused, ""},
    {"Com1.ozf", LocalNameResult::Refused, ""},
    {"LPT9", LocalNameResult::Refused, ""},
    {"com\xB2.ozf", LocalNameResult::Refused, ""},
    {"LPT\xB9", LocalNameResult::Refused, ""},
    {"CONOUT$.ozf", LocalNameResult::Refused, ""},
    {"clock$", LocalNameResult::Refused, ""},
    // Characters Windows refuses, control characters, a trailing dot or blank.
    {"red?.ozf", LocalNameResult::Refused, ""},
    {"red*.ozf", LocalNameResult::Refused, ""},
    {"red|.ozf", LocalNameResult::Refused, ""},
    {"red<.ozf", LocalNameResult::Refused, ""},
    {"red\".ozf", LocalNameResult::Refused, ""},
    {"red\t.ozf", LocalNameResult::Refused, ""},
    {"red\r\n.ozf", LocalNameResult::Refused, ""},
    {"red.ozf.", LocalNameResult::Refused, ""},
    {"red.ozf ", LocalNameResult::Refused, ""},
    // Stream names.
    {"red.ozf:stream", LocalNameResult::Refused, ""},
};

} // namespace

TEST(LocalNames, TableOfNames) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        char local[orvdl::kLocalNameCapacity] = "junk";
        EXPECT_EQ(MakeLocalFileName(c.name, local, sizeof local), c.result);
        EXPECT_STREQ(local, c.local);
        // Ties the two functions together: if CanCarryPath came to reject another character,
        // MakeLocalFileName would have to map or refuse it too.
        if (c.result != LocalNameResult::Refused) {
            EXPECT_TRUE(orvdl::CanCarryPath(local));
        }
    }
}

TEST(LocalNames, NullAndTooLong) {
    char local[orvdl::kLocalNameCapacity] = "junk";
    EXPECT_EQ(MakeLocalFileName(nullptr, local, sizeof local), LocalNameResult::Refused);
    EXPECT_STREQ(local, "");

    // The capacity includes the terminating zero, so capacity - 1 characters fit and one more is
    // refused.
    std::string longest(orvdl::kLocalNameCapacity - 1, 'a');
    EXPECT_EQ(MakeLocalFileName(longest.c_str(), local, sizeof local), LocalNameResult::Same);
    EXPECT_EQ(std::string(local), longest);
    EXPECT_EQ(MakeLocalFileName((longest + "a").c_str(), local, sizeof local),
              LocalNameResult::Refused);
    EXPECT_STREQ(local, "");

    // A buffer too small for the name: refused, never cut.
    char small[4] = "xyz";
    // "red.ozf" needs 8 bytes with its zero and the buffer has 4. A cut name could match another
    // file.
    EXPECT_EQ(MakeLocalFileName("red.ozf", small, sizeof small), LocalNameResult::Refused);
    EXPECT_STREQ(small, "");
}

// The folders count as well as the name: a '-' or a blank anywhere in the path is refused, while
// the '~' of a short 8.3 name passes, so the short form can stand in for a folder with blanks.
TEST(LocalNames, PathsTheReceiverCanCarry) {
    EXPECT_TRUE(orvdl::CanCarryPath("C:\\ProgramData\\Orv\\Trazzle\\Downloads\\red.ozf"));
    EXPECT_TRUE(orvdl::CanCarryPath("C:\\DOCUME~1\\ALLUSE~1\\red.ozf"));
    EXPECT_FALSE(orvdl::CanCarryPath("C:\\My-Files\\red.ozf"));
    EXPECT_FALSE(orvdl::CanCarryPath("C:\\Documents and Settings\\red.ozf"));
    EXPECT_FALSE(orvdl::CanCarryPath(nullptr));
}
