/*
 * Pins how ParseCommandLine turns one argument text into a silent flag and two folder buffers, how
 * GetSwitchValue fills a caller's buffer, and which folders IsLoggableFolder accepts. The basic
 * grammar is a table run through a parameterized test; the length and equals-sign cases loop
 * inside one test each, with SCOPED_TRACE naming the row that failed. Folders are expected in
 * lower case whatever the input's case.
 */
#include "SwitchGrammar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SwitchCase {
    const char* arguments;
    bool silent;
    const char* receiverFolder;
    const char* productFolder;
};

// A switch counts at the start of the text or after a blank, so "x-silent" is none, yet
// "-silently" still sets silent. An unquoted folder ends at the first blank: D:\My Games\T is read
// as d:\my.
const SwitchCase kSwitchCases[] = {
    {"", false, "", ""},
    {"-silent", true, "", ""},
    {"-SILENT", true, "", ""},
    {"/x -Silent", true, "", ""},
    // The first occurrence decides, even when a later one would count.
    {"x-silent -silent", false, "", ""},
    {"-silently", true, "", ""},
    {"-trazzledir=\"D:\\My Games\\T\" -silent", true, "", "d:\\my games\\t"},
    {"-trazzledir=D:\\My Games\\T", false, "", "d:\\my"},
    {"-trazzledir=\"D:\\Unclosed", false, "", "d:\\unclosed"},
    {"-receivedir=e:\\gorvath\\", false, "e:\\gorvath\\", ""},
    {"-receivedir=E:\\Gorvath\\ORV -trazzledir=C:\\T", false, "e:\\gorvath\\orv", "c:\\t"},
    {"x-receivedir=e:\\g", false, "", ""},
    {"-receivedir=", false, "", ""},
    {"-receivedir=\"\"", false, "", ""},
    {"  -silent  -receivedir=e:\\g", true, "e:\\g", ""},
};

class SwitchGrammarTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchGrammarTest, ReadsTheSwitches) {
    const SwitchCase& c = GetParam();
    InstallerSwitches switches;
    // Each row must be read: an unclosed quote or an empty value is no refusal.
    EXPECT_TRUE(ParseCommandLine(c.arguments, &switches));
    EXPECT_EQ(switches.silent, c.silent);
    EXPECT_STREQ(switches.receiverFolder, c.receiverFolder);
    EXPECT_STREQ(switches.productFolder, c.productFolder);
}

// TEST_P only describes the test; this line makes one test from each table row.
INSTANTIATE_TEST_SUITE_P(Table, SwitchGrammarTest, ::testing::ValuesIn(kSwitchCases));

// The limit is on the whole text, trailing blanks included. The switches before the long folder
// take 20 characters, so 259 - 20 letters reach exactly 259.
TEST(SwitchGrammar, ArgumentTextPast259CharactersIsRefusedNeverCut) {
    // A cut folder would name another folder: the whole text is refused.
    const struct {
        const char* label;
        std::string arguments;
        bool read;
    } cases[] = {
        {"a folder past character 259", "-trazzledir=" + std::string(300, 'a') + " -silent",
         false},
        {"blanks past character 259", "-silent -trazzledir=c:\\t" + std::string(250, ' '), false},
        {"exactly 259 characters", "-silent -trazzledir=" + std::string(259 - 20, 'a'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        InstallerSwitches switches;
        // Set beforehand so that a refusal is seen to clear the flag, not merely to leave it
        // alone.
        switches.silent = true;
        EXPECT_EQ(ParseCommandLine(c.arguments.c_str(), &switches), c.read);
        EXPECT_EQ(switches.silent, c.read);
        EXPECT_EQ(switches.productFolder[0] != '\0', c.read);
        EXPECT_STREQ(switches.receiverFolder, "");
    }
}

TEST(SwitchGrammar, ValueThatDoesNotFitItsBufferIsRefused) {
    // Eight bytes hold seven characters and the terminator. The old content shows that a refusal
    // empties the buffer.
    char value[8] = "stale";
    EXPECT_FALSE(GetSwitchValue("-x=abcdefghijk", "-x=", value, sizeof value));
    EXPECT_STREQ(value, "");
    EXPECT_TRUE(GetSwitchValue("-x=abcdefg", "-x=", value, sizeof value));
    EXPECT_STREQ(value, "abcdefg");
}

// The switch's own "=" separates it from its value; only "=" in the folder's text refuses it.
TEST(SwitchGrammar, FolderWithAnEqualsSignIsNotLoggable) {
    const struct {
        const char* arguments;
        const char* productFolder; // as read
        bool loggable;
    } cases[] = {
        {"-silent -trazzledir=c:\\games\\trazzle", "c:\\games\\trazzle", true},
        {"-silent -trazzledir=c:\\x\\a=b\\t", "c:\\x\\a=b\\t", false},
        {"-trazzledir=c:\\x\\t=", "c:\\x\\t=", false},
        {"-trazzledir==c:\\x", "=c:\\x", false},
        {"-trazzledir=c:\\a=b\\c==d\\=", "c:\\a=b\\c==d\\=", false},
        {"-trazzledir=\"C:\\x\\a=b\\T\"", "c:\\x\\a=b\\t", false},
        {"-trazzledir=\"c:\\my games\\t\" -silent", "c:\\my games\\t", true},
        {"-trazzledir=\"c:\\my=games\\t\" -silent", "c:\\my=games\\t", false},
        // The value stops at its quote: an "=" after it belongs to no folder.
        {"-trazzledir=\"c:\\t\"=x", "c:\\t", true},
        {"-trazzledir=c:\\t -x=y", "c:\\t", true},
        {"-trazzledir=", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        InstallerSwitches switches;
        // ASSERT stops here, since the checks below read what the parse has written.
        ASSERT_TRUE(ParseCommandLine(c.arguments, &switches));
        EXPECT_STREQ(switches.productFolder, c.productFolder);
        EXPECT_EQ(IsLoggableFolder(switches.productFolder), c.loggable);
    }
    // The receiver folder by the same rule.
    InstallerSwitches switches;
    // Both folders come from one parse, so the equals sign in one must not affect the other.
    ASSERT_TRUE(
        ParseCommandLine("-receivedir=\"e:\\a=b\\gorvath\" -trazzledir=c:\\t", &switches));
    EXPECT_FALSE(IsLoggableFolder(switches.receiverFolder));
    EXPECT_TRUE(IsLoggableFolder(switches.productFolder));
}

} // namespace
