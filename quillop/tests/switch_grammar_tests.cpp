#include "core/SwitchGrammar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SwitchCase {
    const char* arguments;
    bool silent;
    const char* receiverFolder;
    const char* productFolder;
};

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
    ParseCommandLine(c.arguments, &switches);
    EXPECT_EQ(switches.silent, c.silent);
    EXPECT_STREQ(switches.receiverFolder, c.receiverFolder);
    EXPECT_STREQ(switches.productFolder, c.productFolder);
}

INSTANTIATE_TEST_SUITE_P(Table, SwitchGrammarTest, ::testing::ValuesIn(kSwitchCases));

TEST(SwitchGrammar, ArgumentTextIsCutTo259CharactersBeforeParsing) {
    // The folder value runs past character 259: what is left of it stops there.
    std::string arguments = "-trazzledir=" + std::string(300, 'a') + " -silent";
    InstallerSwitches switches;
    ParseCommandLine(arguments.c_str(), &switches);
    EXPECT_FALSE(switches.silent) << "-silent lies beyond the 259 characters that are read";
    EXPECT_EQ(std::string(switches.productFolder), std::string(259 - 12, 'a'));
}

TEST(SwitchGrammar, ValueIsCutToItsBuffer) {
    char value[8];
    GetSwitchValue("-x=abcdefghijk", "-x=", value, sizeof value);
    EXPECT_STREQ(value, "abcdefg");
}

} // namespace
