#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>

using orvdl::CommandKind;
using orvdl::ParseCommandLine;

namespace {

struct LineCase {
    const char* line;
    CommandKind kind;
    const char* name; // for Download
};

const LineCase kLines[] = {
    {"", CommandKind::ShowList, ""},
    {"   ", CommandKind::ShowList, ""},
    {"-register", CommandKind::Register, ""},
    {"-REGISTER", CommandKind::Register, ""},
    {"  -Register  ", CommandKind::Register, ""},
    {"\"-register\"", CommandKind::Register, ""},
    {"-unregister", CommandKind::Unregister, ""},
    {"-UnRegister", CommandKind::Unregister, ""},
    {"-registered", CommandKind::Invalid, ""},
    {"-reg", CommandKind::Invalid, ""},
    {"-unregisterx", CommandKind::Invalid, ""},
    {"-register -unregister", CommandKind::Invalid, ""},
    {"-f", CommandKind::Invalid, ""},
    {"orvdl:red.ozf", CommandKind::Download, "red.ozf"},
    {"ORVDL:red.ozf", CommandKind::Download, "red.ozf"},
    {"orvdl://red.ozf", CommandKind::Download, "red.ozf"},
    {"orvdl://red.ozf/", CommandKind::Download, "red.ozf"},
    {"orvdl:red.ozf/", CommandKind::Download, "red.ozf"},
    {"\"orvdl:red.ozf\"", CommandKind::Download, "red.ozf"},
    {"\"orvdl://my%20red%20car.ozf/\"", CommandKind::Download, "my red car.ozf"},
    {"orvdl:red%2Dcar.ozf", CommandKind::Download, "red-car.ozf"},
    {"orvdl:red%2dcar.ozf", CommandKind::Download, "red-car.ozf"},
    {"orvdl:%41.ozf", CommandKind::Download, "A.ozf"},
    // Escapes are decoded once, and what they decode to is only a name (checked later).
    {"orvdl:%2E%2E%5Cevil.ozf", CommandKind::Download, "..\\evil.ozf"},
    {"orvdl:%252E.ozf", CommandKind::Download, "%2E.ozf"},
    {"orvdl:bad%2", CommandKind::Invalid, ""},
    {"orvdl:bad%", CommandKind::Invalid, ""},
    {"orvdl:bad%zz.ozf", CommandKind::Invalid, ""},
    {"orvdl:nul%00.ozf", CommandKind::Invalid, ""},
    {"orvdl:", CommandKind::Invalid, ""},
    {"orvdl://", CommandKind::Invalid, ""},
    {"orvdl:///", CommandKind::Invalid, ""},
    {"red.ozf", CommandKind::Download, "red.ozf"},
    {"  red.ozf  ", CommandKind::Download, "red.ozf"},
    // A bare name is a file name, not a link: its '%' stays.
    {"100%25.ozf", CommandKind::Download, "100%25.ozf"},
    {"\"my red car.ozf\"", CommandKind::Download, "my red car.ozf"},
    {"my red car.ozf", CommandKind::Invalid, ""},
    {"\"red.ozf\" extra", CommandKind::Invalid, ""},
    {"\"red.ozf", CommandKind::Invalid, ""},
    {"\"\"", CommandKind::Invalid, ""},
    {"\"", CommandKind::Invalid, ""},
    {"red\"x.ozf", CommandKind::Invalid, ""},
};

} // namespace

TEST(CommandLine, TableOfLines) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        orvdl::Command command = ParseCommandLine(c.line);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_STREQ(command.name, c.name);
    }
}

TEST(CommandLine, NullIsEmpty) {
    EXPECT_EQ(ParseCommandLine(nullptr).kind, CommandKind::ShowList);
}

// The name holds 128 characters: one more is refused, not cut; escapes count once decoded.
TEST(CommandLine, NameLengthLimit) {
    std::string longest(orvdl::kMaxArchiveNameLength, 'a');
    orvdl::Command fits = ParseCommandLine(("orvdl:" + longest).c_str());
    EXPECT_EQ(fits.kind, CommandKind::Download);
    EXPECT_EQ(std::string(fits.name), longest);

    EXPECT_EQ(ParseCommandLine(("orvdl:" + longest + "b").c_str()).kind, CommandKind::Invalid);
    EXPECT_EQ(ParseCommandLine((longest + "b").c_str()).kind, CommandKind::Invalid);

    std::string escaped;
    for (size_t i = 0; i < orvdl::kMaxArchiveNameLength; ++i)
        escaped += "%61";
    orvdl::Command decoded = ParseCommandLine(("orvdl:" + escaped).c_str());
    EXPECT_EQ(decoded.kind, CommandKind::Download);
    EXPECT_EQ(std::string(decoded.name), longest);
}
