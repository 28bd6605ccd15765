/*
 * Tests the text of an install journal and where it lies. FormatJournalEntry writes a section line
 * and a key=value line, CompleteJournalLength finds how much of a possibly cut journal ends in
 * whole lines, and JournalPathOf adds .journal to the log's path.
 */
#include "InstallLogLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(InstallJournal, AnEntryIsASectionLineAndAnEntryLine) {
    char out[64];
    // An empty value still gets its equals sign.
    const size_t length = FormatJournalEntry("Trazzle Files", "C:\\P\\a.exe", "", out, sizeof out);
    EXPECT_EQ(std::string(out, length), "[Trazzle Files]\r\nC:\\P\\a.exe=\r\n");
    EXPECT_EQ(std::strlen(out), length);
}

struct RefusedCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    size_t cap;
};

TEST(InstallJournal, AnEntryThatCannotBeReadBackOrDoesNotFitIsNotFormatted) {
    // "[A]\r\nk=v\r\n" takes 10 characters and its terminator.
    const RefusedCase cases[] = {
        {"CR in the key", "A", "k\r", "v", 64},
        {"LF in the value", "A", "k", "v\n", 64},
        {"LF in the section", "A\n", "k", "v", 64},
        {"one character short", "A", "k", "v", 10},
        {"no key", "A", nullptr, "v", 64},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The text put in beforehand shows that a refusal leaves the buffer alone, without even
        // writing a terminator.
        char out[64] = "untouched";
        EXPECT_EQ(FormatJournalEntry(c.section, c.key, c.value, out, c.cap), 0u);
        EXPECT_STREQ(out, "untouched");
    }
    char out[11];
    EXPECT_EQ(FormatJournalEntry("A", "k", "v", out, sizeof out), 10u);
}

struct LengthCase {
    const char* data;
    size_t complete;
};

TEST(InstallJournal, CompleteLengthEndsAtTheLastLineEnd) {
    // The third text, cut inside its path, counts up to the end of its [B] line, 9 + 5 = 14. A CR
    // alone already ends a line, so the fourth counts in full.
    const LengthCase cases[] = {
        {"", 0},
        {"[A]\r\nk=\r\n", 9},
        {"[A]\r\nk=\r\n[B]\r\nC:\\pa", 14},
        {"[A]\r\nk=\r", 8},
        {"no line end at all", 0},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(CompleteJournalLength(c.data, std::strlen(c.data)), c.complete);
    }
}

TEST(InstallJournal, TheJournalLiesBesideTheLog) {
    char path[64];
    EXPECT_TRUE(JournalPathOf("C:\\P\\TrazzleInstall.inf", path, sizeof path));
    EXPECT_STREQ(path, "C:\\P\\TrazzleInstall.inf.journal");
    // The log's path alone has 23 characters, so it does not fit, and the result is emptied rather
    // than cut.
    char small[20];
    EXPECT_FALSE(JournalPathOf("C:\\P\\TrazzleInstall.inf", small, sizeof small));
    EXPECT_STREQ(small, "");
}

} // namespace
