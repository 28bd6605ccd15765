/*
 * Checks the in-memory text of the install log, the reader of its journal and the parser of the
 * test stop point. LogText is strict: Load accepts a text it can give back byte for byte or
 * refuses it whole, and Set edits that text in place or returns false. ReadInstallLogJournal is
 * lenient instead and passes over lines it can't use, since its data may end in the middle of an
 * append. The tests build a new LogText for each case, so no case depends on an earlier one.
 */
#include "LogText.h"
#include "TestStop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// text goes to Load with its length, so a NUL inside would not end it; plain is the result
// expected from Load.
struct LoadCase {
    const char* name;
    std::string text;
    bool plain;
};

TEST(LogText, LoadTakesOnlyTheProfileWritersOwnForm) {
    const LoadCase cases[] = {
        {"nothing", "", true},
        {"one section", "[Trazzle Dirs]\r\nC:\\P=\r\n", true},
        {"two sections, a value", "[A]\r\nk=\r\n[Uninstall Command Line]\r\nC:\\z.exe=C:\\z.exe -u\r\n",
         true},
        {"an empty section", "[Trazzle Files]\r\n", true},
        {"a value holding =", "[A]\r\nk=a=b\r\n", true},
        {"LF only", "[A]\nk=\n", false},
        {"no last line end", "[A]\r\nk=", false},
        {"a blank line", "[A]\r\n\r\nk=\r\n", false},
        {"a comment", "[A]\r\n;note\r\n", false},
        {"a key without =", "[A]\r\nk\r\n", false},
        {"an entry before any section", "k=\r\n[A]\r\n", false},
        {"blank before =", "[A]\r\nk =v\r\n", false},
        {"blank after =", "[A]\r\nk= v\r\n", false},
        {"blank inside the brackets", "[ A]\r\n", false},
        {"text after the bracket", "[A] x\r\n", false},
        {"a section twice, in another case", "[A]\r\n[a]\r\n", false},
        {"a key twice, in another case", "[A]\r\nK=\r\nk=\r\n", false},
        {"a tab", "[A]\r\nk=\t\r\n", false},
        {"a byte above ASCII", "[A]\r\nk\xe9=\r\n", false},
        {"a byte order mark", "\xef\xbb\xbf[A]\r\n", false},
        {"a NUL", std::string("[A]\r\nk\0=\r\n", 9), false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogText text;
        EXPECT_EQ(text.Load(c.text.data(), c.text.size()), c.plain);
        // What it takes it writes back unchanged; what it refuses leaves it empty.
        EXPECT_EQ(text.Text(), c.plain ? c.text : std::string());
    }
}

// One call of Set, or the arguments of one that must be refused.
struct Entry {
    const char* section;
    const char* key;
    const char* value;
};

// The entries are set in order on one text loaded from before, so a later entry meets the result
// of the earlier ones.
struct SetCase {
    const char* name;
    const char* before;
    std::vector<Entry> entries;
    const char* after;
};

// Section and key are matched without regard to case: setting "a", "KEY" on "[A]" with "Key=old"
// replaces the value and adds nothing, and the spelling "Key" stays.
TEST(LogText, SetChangesTheTextAsTheProfileWriterChangesTheFile) {
    const SetCase cases[] = {
        {"a first entry makes its section", "", {{"Trazzle Dirs", "C:\\P", ""}},
         "[Trazzle Dirs]\r\nC:\\P=\r\n"},
        {"a new key goes to the end of its section, a new section to the end",
         "[A]\r\na=\r\n[B]\r\nb=\r\n",
         {{"A", "a2", "x"}, {"C", "c", ""}},
         "[A]\r\na=\r\na2=x\r\n[B]\r\nb=\r\n[C]\r\nc=\r\n"},
        {"a key there already gets the new value and keeps its place and spelling",
         "[A]\r\nKey=old\r\nz=\r\n", {{"a", "KEY", "new"}}, "[A]\r\nKey=new\r\nz=\r\n"},
        {"the same key in another section is another entry", "[A]\r\nk=\r\n",
         {{"B", "k", ""}}, "[A]\r\nk=\r\n[B]\r\nk=\r\n"},
        {"an empty section takes keys", "[A]\r\n", {{"A", "k", ""}}, "[A]\r\nk=\r\n"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogText text;
        // Set is tested on top of a loaded text, so a failed Load ends the whole test here rather
        // than reporting misleading differences below.
        ASSERT_TRUE(text.Load(c.before, std::strlen(c.before)));
        for (const Entry& e : c.entries)
            EXPECT_TRUE(text.Set(e.section, e.key, e.value));
        EXPECT_EQ(text.Text(), c.after);
    }
}

TEST(LogText, SetRefusesWhatTheProfileWriterWouldWriteOtherwise) {
    // These texts would not read back as the same entry: "]" closes the section name early, "k=1"
    // splits at its first "=", "[k" looks like a section line, ";k" like a comment, and a line end
    // in the value starts a new line. Outer blanks, tabs and bytes above ASCII are refused as Load
    // refuses them.
    const Entry refused[] = {
        {"", "k", ""},           {"A]", "k", ""},        {" A", "k", ""},
        {"A", "", ""},           {"A", "k=1", ""},       {"A", "[k", ""},
        {"A", ";k", ""},         {"A", "k ", ""},        {"A", "k", " v"},
        {"A", "k", "v\r\n"},     {"A", "k\xe9", ""},     {"A", "k", "\t"},
    };
    for (const Entry& e : refused) {
        SCOPED_TRACE(std::string(e.section) + "|" + e.key + "|" + e.value);
        LogText text;
        EXPECT_FALSE(text.Set(e.section, e.key, e.value));
        // The section "A" is valid in most of these cases, so an empty text also shows that Set
        // checks key and value before it adds a section line.
        EXPECT_TRUE(text.Empty());
    }
}

struct JournalCase {
    const char* name;
    std::string data;
    std::vector<std::string> entries; // section|key|value
};

// A last line without its "=" or its "]" is dropped and the entries before it are kept. With "k="
// followed by a lone CR the entry counts as whole, and the CR does not become part of the value. A
// skipped line leaves the current section standing, so "k=v" after "no equals" still belongs to
// "A".
TEST(LogText, ReadInstallLogJournalTakesWholeEntriesInOrder) {
    const JournalCase cases[] = {
        {"empty", "", {}},
        {"two entries", "[A]\r\nk=\r\n[B]\r\nC:\\x=C:\\x -u\r\n", {"A|k|", "B|C:\\x|C:\\x -u"}},
        {"a torn last append", "[A]\r\nk=\r\n[B]\r\nC:\\pa", {"A|k|"}},
        {"a torn section line", "[A]\r\nk=\r\n[B", {"A|k|"}},
        {"an entry cut before its LF", "[A]\r\nk=\r", {"A|k|"}},
        {"lines of another form are skipped", "junk\r\n[A]\r\nno equals\r\nk=v\r\n", {"A|k|v"}},
        {"an entry without a section", "k=v\r\n", {}},
    };
    for (const JournalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> read;
        for (const InstallLogJournalEntry& e : ReadInstallLogJournal(c.data.data(), c.data.size()))
            read.push_back(e.section + "|" + e.key + "|" + e.value);
        EXPECT_EQ(read, c.entries);
    }
}

// text may be null, which stands for a stop point that was not set.
struct StopCase {
    const char* text;
    StopPoint::Kind kind;
    unsigned long member;
};

// Members count from 1, so 0 names no point. The match is exact: other case, a trailing blank, a
// missing number or "3x" all give Never with member 0. The number of twenty nines exceeds even a
// 64-bit unsigned long and must be refused, not wrapped or clamped to some member.
TEST(TestStop, ParseStopPointNamesOnePointOrNone) {
    const StopCase cases[] = {
        {nullptr, StopPoint::Never, 0},
        {"", StopPoint::Never, 0},
        {"before-log", StopPoint::BeforeLog, 0},
        {"after-member:1", StopPoint::AfterMember, 1},
        {"after-member:500", StopPoint::AfterMember, 500},
        {"after-member:0", StopPoint::Never, 0},
        {"after-member:", StopPoint::Never, 0},
        {"after-member:3x", StopPoint::Never, 0},
        {"after-member:99999999999999999999", StopPoint::Never, 0},
        {"AFTER-MEMBER:1", StopPoint::Never, 0},
        {"before-log ", StopPoint::Never, 0},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        const StopPoint point = ParseStopPoint(c.text);
        EXPECT_EQ(point.kind, c.kind);
        EXPECT_EQ(point.member, c.member);
    }
}

} // namespace
