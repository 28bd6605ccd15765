/*
 * Runs ParseUninstallArgs over whole command lines: one table for how switches are recognised,
 * another for the length limit of values. Both tables hold the expected result beside each line,
 * so a new case is one more row. A null command line is checked at the end.
 */
#include "UninstallArgs.h"

#include <gtest/gtest.h>

namespace {

struct ArgsCase {
    const char* line;
    bool silent;
    const char* productId;
    const char* cleanup;
    unsigned long waitHandle;
};

// In the last row the parser stops after nine digits and finds a tenth where the switch should
// end, so the handle stays 0. An absent value and an empty one look alike: both expect an empty
// string.
const ArgsCase kCases[] = {
    {"", false, "", "", 0},
    {"-silent", true, "", "", 0},
    {"-SILENT -productid=Zendrel", true, "Zendrel", "", 0},
    {"-productid=Zendrel", false, "Zendrel", "", 0},
    {"-ProductId=\"Trazzle for Gorvath\" -silent", true, "Trazzle for Gorvath", "", 0},
    {"x-silent", false, "", "", 0},          // glued to a word: not a switch
    {"-silently", false, "", "", 0},         // a longer word
    {"-silentx -silent", true, "", "", 0},   // a later switch still counts
    {"-silent-silent", false, "", "", 0},    // the second is glued to the first
    {"a-productid=Zendrel", false, "", "", 0},
    {"-productid=", false, "", "", 0},
    {"-productid=\"Zendrel", false, "Zendrel", "", 0}, // unclosed quote: to the end
    {"-cleanup=\"C:\\Temp Dir\\TU1.tmp\" -waitfor=124", false, "", "C:\\Temp Dir\\TU1.tmp", 124},
    {"-waitfor=12x", false, "", "", 0},
    {"-waitfor=99999999999999", false, "", "", 0}, // too many digits
};

TEST(UninstallArgs, ReadsSwitches) {
    for (const ArgsCase& c : kCases) {
        SCOPED_TRACE(c.line);
        const UninstallArgs args = ParseUninstallArgs(c.line);
        EXPECT_EQ(args.silent, c.silent);
        EXPECT_EQ(args.productId, c.productId);
        EXPECT_EQ(args.cleanupPath, c.cleanup);
        EXPECT_EQ(args.waitHandle, c.waitHandle);
    }
}

TEST(UninstallArgs, RefusesLongValuesNeverCuts) {
    const struct {
        std::string line;
        bool refused;
        size_t productId, cleanup; // lengths of the values kept
    } cases[] = {
        {"-productid=" + std::string(5000, 'z'), true, 0, 0},
        {"-productid=\"" + std::string(260, 'z') + "\"", true, 0, 0},
        {"-productid=" + std::string(259, 'z'), false, 259, 0},
        {"-cleanup=C:\\" + std::string(257, 'c') + " -waitfor=1", true, 0, 0},
        {"-cleanup=C:\\" + std::string(256, 'c') + " -waitfor=1", false, 0, 259},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.size());
        const UninstallArgs args = ParseUninstallArgs(c.line.c_str());
        EXPECT_EQ(args.refused, c.refused);
        EXPECT_EQ(args.productId.size(), c.productId);
        EXPECT_EQ(args.cleanupPath.size(), c.cleanup);
    }
    EXPECT_FALSE(ParseUninstallArgs(nullptr).silent);
    EXPECT_FALSE(ParseUninstallArgs(nullptr).refused);
}

} // namespace
