/*
 * Holds the reader and the writer of the staged install journal to one text format. A table of
 * hand-made journals goes through the reader, which must reject a text with a single fault as a
 * whole and then yield no entries from it. The writer tests build journals in a stack buffer and
 * pass them to the same reader, so a change of format on one side alone fails here.
 */
#include "StagedInstallJournal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Must stay above kReadCases: the table is built from this string, and the two are initialised in
// the order of their definition.
const std::string kHead = "ozf install journal 1\r\n";

struct ReadCase {
    const char* name;
    std::string text;
    bool whole;
    int folders;
    int files;
};

// A row that is not whole expects zero entries even where good lines come first: "cut before the
// end line" has a valid folder line and a valid file line and still yields 0 and 0. The last two
// rows pin the length limit from both sides, 260 characters refused and 259 accepted.
const ReadCase kReadCases[] = {
    {"empty journal", kHead + "E\r\n", true, 0, 0},
    {"folders and files", kHead + "D maps\r\nF 00000001 ozf1.tmp|ozf2.tmp|red.txt\r\n"
                                  "F 00000000 ozf3.tmp||maps\\red.map\r\nE\r\n", true, 1, 2},
    {"cut before the end line", kHead + "D maps\r\nF 00000000 ozf3.tmp||maps\\red.map\r\n",
     false, 0, 0},
    {"cut inside a line", kHead + "F 00000000 ozf3.tmp||ma", false, 0, 0},
    {"bytes after the end", kHead + "E\r\nF", false, 0, 0},
    {"another header", "ozf install journal 2\r\nE\r\n", false, 0, 0},
    {"nothing", "", false, 0, 0},
    {"bare line feeds", "ozf install journal 1\nE\n", false, 0, 0},
    {"absolute destination", kHead + "F 00000000 ozf1.tmp||C:\\red.bmp\r\nE\r\n", false, 0, 0},
    {"rooted destination", kHead + "F 00000000 ozf1.tmp||\\red.bmp\r\nE\r\n", false, 0, 0},
    {"climbing folder", kHead + "D maps\\..\\..\\x\r\nE\r\n", false, 0, 0},
    {"staged name with a folder", kHead + "F 00000000 a\\ozf1.tmp||red.bmp\r\nE\r\n", false, 0, 0},
    {"no staged name", kHead + "F 00000000 ||red.bmp\r\nE\r\n", false, 0, 0},
    {"kept name ..", kHead + "F 00000000 ozf1.tmp|..|red.bmp\r\nE\r\n", false, 0, 0},
    {"lower-case attributes", kHead + "F 0000000a ozf1.tmp||red.bmp\r\nE\r\n", false, 0, 0},
    {"short attributes", kHead + "F 0001 ozf1.tmp||red.bmp\r\nE\r\n", false, 0, 0},
    {"one bar only", kHead + "F 00000000 ozf1.tmp|red.bmp\r\nE\r\n", false, 0, 0},
    {"unknown line", kHead + "X red\r\nE\r\n", false, 0, 0},
    {"control character", kHead + "D ma\tps\r\nE\r\n", false, 0, 0},
    {"name too long", kHead + "D " + std::string(260, 'a') + "\r\nE\r\n", false, 0, 0},
    {"longest name", kHead + "D " + std::string(259, 'a') + "\r\nE\r\n", true, 1, 0},
};

class StagedJournalRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StagedJournalRead, IsWholeOnlyAsWrittenAndYieldsItsEntries) {
    const ReadCase& c = GetParam();
    StagedJournalReader reader(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
    EXPECT_EQ(reader.IsWhole(), c.whole);
    int folders = 0, files = 0;
    StagedJournalEntry entry;
    // Runs for rejected journals too, so a reader that reports the damage but still hands out
    // entries fails the counts below.
    while (reader.Next(&entry))
        ++(entry.kind == StagedJournalEntryKind::Folder ? folders : files);
    EXPECT_EQ(folders, c.folders);
    EXPECT_EQ(files, c.files);
}

INSTANTIATE_TEST_SUITE_P(Cases, StagedJournalRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, and the names must differ: "kept name .." becomes
                             // "kept_name___". Two rows that differ only in punctuation would
                             // collide.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(StagedJournalWrite, WhatIsWrittenReadsBackEntryForEntry) {
    char buffer[1024];
    StagedJournalWriter writer(buffer, sizeof buffer);
    ASSERT_TRUE(writer.AddFolder("maps"));
    ASSERT_TRUE(writer.AddFile("maps\\red.map", "ozfA1.tmp", "", 0));
    // The attributes have the top bit set, so the value must survive as a full unsigned 32-bit
    // number.
    ASSERT_TRUE(writer.AddFile("red.txt", "ozfA2.tmp", "ozfA3.tmp", 0x80000021u));
    ASSERT_TRUE(writer.Finish());
    // An entry after the end line would make the journal one that the reader rejects, as in the
    // row "bytes after the end".
    EXPECT_FALSE(writer.AddFolder("late"));

    StagedJournalReader reader(reinterpret_cast<const uint8_t*>(buffer), writer.Size());
    ASSERT_TRUE(reader.IsWhole());
    StagedJournalEntry entry;
    ASSERT_TRUE(reader.Next(&entry));
    EXPECT_EQ(entry.kind, StagedJournalEntryKind::Folder);
    EXPECT_STREQ(entry.path, "maps");
    ASSERT_TRUE(reader.Next(&entry));
    EXPECT_EQ(entry.kind, StagedJournalEntryKind::File);
    EXPECT_STREQ(entry.path, "maps\\red.map");
    EXPECT_STREQ(entry.staged, "ozfA1.tmp");
    EXPECT_STREQ(entry.kept, "");
    ASSERT_TRUE(reader.Next(&entry));
    EXPECT_STREQ(entry.path, "red.txt");
    EXPECT_STREQ(entry.kept, "ozfA3.tmp");
    EXPECT_EQ(entry.attributes, 0x80000021u);
    EXPECT_FALSE(reader.Next(&entry));
}

TEST(StagedJournalWrite, RefusesWhatCouldNotBeReadBackAndWhatDoesNotFit) {
    char buffer[40];
    StagedJournalWriter writer(buffer, sizeof buffer);
    const size_t start = writer.Size();
    EXPECT_FALSE(writer.AddFolder("..\\up"));
    EXPECT_FALSE(writer.AddFolder("C:\\x"));
    EXPECT_FALSE(writer.AddFile("a|b", "ozf1.tmp", "", 0));
    EXPECT_FALSE(writer.AddFile("red.bmp", "sub\\ozf1.tmp", "", 0));
    EXPECT_FALSE(writer.AddFile("red.bmp", "ozf1.tmp", "ozf2.tmp", 0)); // does not fit
    // A refused entry must leave no partial line behind, or the journal finished below would not
    // be whole.
    EXPECT_EQ(writer.Size(), start);
    EXPECT_TRUE(writer.AddFolder("maps"));
    EXPECT_TRUE(writer.Finish());
    StagedJournalReader reader(reinterpret_cast<const uint8_t*>(buffer), writer.Size());
    EXPECT_TRUE(reader.IsWhole());
}

} // namespace
