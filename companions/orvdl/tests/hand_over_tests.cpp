/*
 * Tests the handing over of a downloaded file: the information file that goes with it, the command
 * line that starts the receiving program with both paths, the check for a full program path, the
 * command for links, and the receipt read from the program's exit code. Nothing is started or
 * written to disk; files are byte vectors here and command lines are strings. Refusals follow two
 * rules: a refused build empties its output, while a refused read leaves the caller's record as it
 * was.
 */
#include "HandOver.h"

#include "LittleEndian.h"
#include "MetaDataRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using orvdl::BuildProgramCommandLine;
using orvdl::CommandNamesProgram;

// The file the receiving program reads: header, CR LF CR LF, the length, the raw record; the
// record is found again from the bytes as the receiver finds it (8 bytes after the separator).
TEST(InfoFile, LayoutAndRecordReadBack) {
    exchange::MetaDataRecord record;
    // The sizes count the terminating zero: 16 characters and 1 make 17, 3 and 1 make 4.
    ASSERT_TRUE(record.Set("FileDataType", "Gorvath_skinfile", 17));
    ASSERT_TRUE(record.Set("AUTHNAME", "Ann", 4));
    std::vector<uint8_t> raw;
    ASSERT_TRUE(exchange::MakeRawMetaData(record, raw));

    std::vector<uint8_t> info;
    ASSERT_TRUE(orvdl::BuildInfoFile(raw.data(), raw.size(), info));
    std::string text(info.begin(), info.end());
    size_t separator = text.find("\r\n\r\n");
    // The first CR LF CR LF has to be the one after the header; if the header held one itself, a
    // receiver looking for the separator would stop too early.
    ASSERT_EQ(separator, std::strlen(orvdl::kInfoHeader));
    EXPECT_EQ(text.substr(0, separator), orvdl::kInfoHeader);
    ASSERT_EQ(info.size(), separator + 8 + raw.size());
    uint32_t length = GetU32(info.data() + separator + 4);
    EXPECT_EQ(length, raw.size());

    exchange::MetaDataRecord back;
    ASSERT_TRUE(exchange::ParseRawMetaData(info.data() + separator + 8, raw.size(), back));
    ASSERT_NE(back.Find("FileDataType"), nullptr);
    EXPECT_STREQ(back.Find("FileDataType")->Text(), "Gorvath_skinfile");
    EXPECT_STREQ(back.Find("AUTHNAME")->Text(), "Ann");
}

// The downloader reads its own information files back; every cut or altered one is refused.
TEST(InfoFile, ReadBackWholeOrNotAtAll) {
    exchange::MetaDataRecord record;
    ASSERT_TRUE(record.Set("FileDataType", "Gorvath_facefile", 17));
    std::vector<uint8_t> raw, info;
    ASSERT_TRUE(exchange::MakeRawMetaData(record, raw));
    ASSERT_TRUE(orvdl::BuildInfoFile(raw.data(), raw.size(), info));
    exchange::MetaDataRecord back;
    ASSERT_TRUE(orvdl::ReadInfoFile(info.data(), info.size(), back));
    ASSERT_NE(back.Find("FileDataType"), nullptr);
    EXPECT_STREQ(back.Find("FileDataType")->Text(), "Gorvath_facefile");
    // Tries each prefix, from no bytes to one short of the whole, so cuts in the header, the
    // separator, the length and the record are covered.
    for (size_t size = 0; size < info.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(orvdl::ReadInfoFile(info.data(), size, back));
    }
    std::vector<uint8_t> longer = info;
    longer.push_back(0);
    EXPECT_FALSE(orvdl::ReadInfoFile(longer.data(), longer.size(), back));
    std::vector<uint8_t> altered = info;
    altered[0] = 'X';
    EXPECT_FALSE(orvdl::ReadInfoFile(altered.data(), altered.size(), back));
    EXPECT_FALSE(orvdl::ReadInfoFile(nullptr, info.size(), back));
    // The record still holds what the one good read put there, after all the refusals above.
    EXPECT_STREQ(back.Find("FileDataType")->Text(), "Gorvath_facefile") << "unchanged";
}

TEST(InfoFile, NothingForNoRecord) {
    // Filled beforehand, so that the empty vector after the refusal shows that it was cleared.
    std::vector<uint8_t> info = {1, 2, 3};
    uint8_t byte = 0;
    EXPECT_FALSE(orvdl::BuildInfoFile(nullptr, 12, info));
    EXPECT_TRUE(info.empty());
    EXPECT_FALSE(orvdl::BuildInfoFile(&byte, 0, info));
}

namespace {

struct LineCase {
    const char* program;
    const char* commandTemplate;
    bool built;
    const char* line;
};

// The program comes first, in quotes, then one blank and the expanded template; with no template
// there is no trailing blank. Paths go in without quotes of their own, so a blank in one would
// split it into several arguments. A quote inside the program's path is refused, as it would end
// the quoted part early.
const LineCase kLines[] = {
    {"C:\\Orv\\Zendrel.exe", "-f<file> -i<info>", true,
     "\"C:\\Orv\\Zendrel.exe\" -fC:\\D\\red.ozf -iC:\\D\\red.ozf.inf"},
    {"C:\\Orv\\Zendrel.exe", "<info> <file> <file>", true,
     "\"C:\\Orv\\Zendrel.exe\" C:\\D\\red.ozf.inf C:\\D\\red.ozf C:\\D\\red.ozf"},
    {"C:\\Orv\\Zendrel.exe", "", true, "\"C:\\Orv\\Zendrel.exe\""},
    {"C:\\Orv\\Zendrel.exe", nullptr, true, "\"C:\\Orv\\Zendrel.exe\""},
    // Placeholders are exact: another spelling is text.
    {"C:\\Orv\\Zendrel.exe", "<FILE> <fil <info", true,
     "\"C:\\Orv\\Zendrel.exe\" <FILE> <fil <info"},
    {"C:\\Program Files\\Orv\\Z.exe", "/open <file>", true,
     "\"C:\\Program Files\\Orv\\Z.exe\" /open C:\\D\\red.ozf"},
    {"", "-f<file>", false, ""},
    {nullptr, "-f<file>", false, ""},
    {"C:\\a\"b.exe", "-f<file>", false, ""},
};

} // namespace

TEST(ProgramCommandLine, TableOfTemplates) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.commandTemplate != nullptr ? c.commandTemplate : "(null)");
        std::string line = "junk";
        EXPECT_EQ(BuildProgramCommandLine(c.program, c.commandTemplate, "C:\\D\\red.ozf",
                                          "C:\\D\\red.ozf.inf", line),
                  c.built);
        EXPECT_EQ(line, c.line);
    }
}

// A template that makes the line longer than a process may be started with is refused whole.
TEST(ProgramCommandLine, TooLongIsRefused) {
    std::string manyFiles;
    for (int i = 0; i < 3000; ++i)
        manyFiles += "<file>";
    std::string line;
    EXPECT_FALSE(BuildProgramCommandLine("C:\\Z.exe", manyFiles.c_str(), "C:\\D\\red.ozf",
                                         "C:\\D\\red.ozf.inf", line));
    EXPECT_TRUE(line.empty());

    // The quoted program and its blank take 11 characters, so this filler brings the line to
    // exactly the limit, which is still accepted; one more x is refused.
    std::string longest(orvdl::kMaxProgramCommandLine - std::strlen("\"C:\\Z.exe\" "), 'x');
    EXPECT_TRUE(BuildProgramCommandLine("C:\\Z.exe", longest.c_str(), "", "", line));
    EXPECT_EQ(line.size(), orvdl::kMaxProgramCommandLine);
    EXPECT_FALSE(BuildProgramCommandLine("C:\\Z.exe", (longest + "x").c_str(), "", "", line));
}

// A full path needs a drive letter, colon and backslash, or a share, with something after it.
// Windows completes C:Zendrel.exe and \Orv\Zendrel.exe from the current directory or drive, so
// what they name can change.
TEST(ProgramPath, OnlyFullPaths) {
    const struct {
        const char* path;
        bool full;
    } cases[] = {
        {"C:\\Orv\\Zendrel.exe", true},
        {"z:\\x", true},
        {"\\\\server\\share\\z.exe", true},
        {"Zendrel.exe", false},
        {"C:Zendrel.exe", false},
        {"\\Orv\\Zendrel.exe", false},
        {"C:\\", false},
        {"\\\\", false},
        {"\\\\\\x", false},
        {"1:\\x", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
        EXPECT_EQ(orvdl::IsFullProgramPath(c.path), c.full);
    }
}

TEST(Protocol, CommandAndWhomItNames) {
    const char* program = "C:\\Product Folder\\OrvDL.exe";
    std::string command = orvdl::ProtocolCommand(program);
    // The shell puts the link in place of %1; the quotes keep a link with blanks in one argument.
    EXPECT_EQ(command, "\"C:\\Product Folder\\OrvDL.exe\" \"%1\"");
    EXPECT_TRUE(CommandNamesProgram(command.c_str(), program));
    EXPECT_TRUE(CommandNamesProgram("\"c:\\product folder\\orvdl.EXE\" \"%1\"", program));
    EXPECT_TRUE(CommandNamesProgram("  \"C:\\Product Folder\\OrvDL.exe\"", program));
    EXPECT_TRUE(CommandNamesProgram("C:\\Orv\\OrvDL.exe %1", "c:\\orv\\orvdl.exe"));

    EXPECT_FALSE(CommandNamesProgram("\"C:\\Other\\OrvDL.exe\" \"%1\"", program));
    // The whole path has to match, not just its start, and an opening quote needs its closing one.
    // Without quotes the program ends at the first blank, so the unquoted Product Folder line
    // names only C:\Product.
    EXPECT_FALSE(CommandNamesProgram("\"C:\\Product Folder\\OrvDL.exe.bak\" \"%1\"", program));
    EXPECT_FALSE(CommandNamesProgram("\"C:\\Product Folder\\OrvDL", program));
    EXPECT_FALSE(CommandNamesProgram("C:\\Product Folder\\OrvDL.exe", program));
    EXPECT_FALSE(CommandNamesProgram("", program));
    EXPECT_FALSE(CommandNamesProgram(nullptr, program));
    EXPECT_FALSE(CommandNamesProgram(command.c_str(), ""));
}

// The receiving program's exit code: installed (Zendrel's code, or a plain end), kept, or not.
TEST(HandOver, ReceiptOfTheProgramsExitCode) {
    struct Case {
        unsigned long exitCode;
        orvdl::Receipt receipt;
    };
    // Codes are matched one by one, not by range: 100 is Kept, but its neighbour 101 is
    // NotInstalled.
    const Case cases[] = {
        {0, orvdl::Receipt::Installed},     {42, orvdl::Receipt::Installed},
        {100, orvdl::Receipt::Kept},        {101, orvdl::Receipt::NotInstalled},
        {35, orvdl::Receipt::NotInstalled}, {1, orvdl::Receipt::NotInstalled},
        {259, orvdl::Receipt::NotInstalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        EXPECT_EQ(orvdl::ReceiptOf(c.exitCode), c.receipt);
    }
}
