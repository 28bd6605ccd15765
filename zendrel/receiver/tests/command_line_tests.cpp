#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct GrammarCase {
    const char* line;
    CommandAction action;
    const char* filePath; // expected only for Install
    const char* infoPath;
};

constexpr CommandAction kInstall = CommandAction::Install;
constexpr CommandAction kRegister = CommandAction::Register;
constexpr CommandAction kUnregister = CommandAction::Unregister;
constexpr CommandAction kBad = CommandAction::BadRegistration;

const GrammarCase kGrammarCases[] = {
    {"", kInstall, "", ""},
    {"hello world", kInstall, "", ""},
    {"-fC:\\TEMP\\A.OZF -iC:\\TEMP\\A.INF", kInstall, "C:\\TEMP\\A.OZF ", "C:\\TEMP\\A.INF"},
    {"-fa.ozf -ia.inf", kInstall, "A.OZF ", "A.INF"},
    {"-fA -iB", kInstall, "A ", "B"},
    {"-iB -fA", kInstall, "A", "B "},
    // A '-' inside a path ends the value and starts a switch of its own.
    {"-fC:\\MY-FILES\\A.OZF", kInstall, "ILES\\A.OZF", ""},
    {"-fC:\\MY-XFILES\\A.OZF", kInstall, "C:\\MY", ""},
    // The last -F that carries a value wins, even when it is shorter.
    {"-fLONGNAME -fB", kInstall, "B", ""},
    {"-fA -f -iB", kInstall, " ", "B"},
    {"-fA -f-iB", kInstall, "A ", "B"},
    {"-fA -f", kInstall, "A ", ""},
    {"-f", kInstall, "", ""},
    {"-i", kInstall, "", ""},
    // Registration switches, compared over their own length only.
    {"-register", kRegister, "", ""},
    {"-Register", kRegister, "", ""},
    {"-REGISTER", kRegister, "", ""},
    {"-REGISTERED", kRegister, "", ""},
    {"-unregister", kUnregister, "", ""},
    {"-UNREGISTERX", kUnregister, "", ""},
    {"  -register  ", kRegister, "", ""},
    {"-Rfoo", kBad, "", ""},
    {"-Ufoo", kBad, "", ""},
    {"-REGISTE", kBad, "", ""},
    {"-UNREGISTE", kBad, "", ""},
    {"-R ", kBad, "", ""},
    // A lone -R or -U at the very end is passed over.
    {"-R", kInstall, "", ""},
    {"-fA -iB -R", kInstall, "A ", "B "},
    {"-fA -iB -U", kInstall, "A ", "B "},
    // A registration switch after a valid pair still wins; the pair no longer matters.
    {"-fA.OZF -iA.INF -register", kRegister, "", ""},
    {"-fA.OZF -iA.INF -unregister", kUnregister, "", ""},
    {"-fA.OZF -Rx -register", kBad, "", ""},
    // A path that holds "-R" or "-U" is read as a registration switch.
    {"-fC:\\A-UPLOADS\\A.OZF -iB", kBad, "", ""},
    {"-fC:\\A-REGISTERED\\A.OZF", kRegister, "", ""},
};

TEST(CommandLineGrammar, TableOfLines) {
    for (const GrammarCase& c : kGrammarCases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        CommandRequest request = ParseCommandLine(line.data());
        EXPECT_EQ(request.action, c.action);
        if (c.action == kInstall) {
            EXPECT_STREQ(request.filePath, c.filePath);
            EXPECT_STREQ(request.infoPath, c.infoPath);
        }
    }
}

TEST(CommandLineGrammar, UpperCasesTheLineInPlace) {
    std::string line = "-fc:\\temp\\\xe9t\xe9.ozf -iz.inf";
    ParseCommandLine(line.data());
    EXPECT_EQ(line, "-FC:\\TEMP\\\xe9T\xe9.OZF -IZ.INF");
}

TEST(CommandLineGrammar, NullLineIsEmpty) {
    CommandRequest request = ParseCommandLine(nullptr);
    EXPECT_EQ(request.action, kInstall);
    EXPECT_STREQ(request.filePath, "");
    EXPECT_STREQ(request.infoPath, "");
}

// A cut path would name another file: a value past 255 characters is refused, and only blanks
// past them (which Windows drops from a path anyway) are let go.
TEST(CommandLineGrammar, LongValuesAreRefusedNeverCut) {
    const std::string longPath(400, 'P');
    for (size_t length :
         {kSwitchPathCapacity - 2, kSwitchPathCapacity - 1, kSwitchPathCapacity, size_t{400}}) {
        SCOPED_TRACE(length);
        std::string line = "-f" + longPath.substr(0, length) + " -i" + longPath.substr(0, length);
        CommandRequest request = ParseCommandLine(line.data());
        bool fits = length < kSwitchPathCapacity;
        EXPECT_EQ(request.fileRefused, !fits);
        EXPECT_EQ(request.infoRefused, !fits);
        std::string expectedFile =
            fits ? (longPath.substr(0, length) + " ").substr(0, kSwitchPathCapacity - 1) : "";
        EXPECT_EQ(std::string(request.filePath), expectedFile);
        EXPECT_EQ(std::string(request.infoPath), fits ? longPath.substr(0, length) : "");
    }
}

TEST(CommandLineGrammar, TheLastValueDecidesWhetherItIsRefused) {
    const std::string longPath(300, 'P');
    std::string line = "-f" + longPath + " -fA.OZF -iB.INF -i" + longPath;
    CommandRequest request = ParseCommandLine(line.data());
    EXPECT_FALSE(request.fileRefused);
    EXPECT_STREQ(request.filePath, "A.OZF ");
    EXPECT_TRUE(request.infoRefused);
    EXPECT_STREQ(request.infoPath, "");
}

} // namespace
