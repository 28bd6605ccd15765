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

TEST(UninstallArgs, BoundsLongValuesAndNull) {
    const std::string line = "-productid=" + std::string(5000, 'z');
    EXPECT_EQ(ParseUninstallArgs(line.c_str()).productId.size(), 259u);
    EXPECT_FALSE(ParseUninstallArgs(nullptr).silent);
}

} // namespace
