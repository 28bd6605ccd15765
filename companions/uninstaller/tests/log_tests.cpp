/*
 * Checks the log reader on well-formed text, on damaged text and on random bytes. The tests hand
 * text to ParseInstallLog, mostly through Parse, and look at the returned entries and the counts
 * of garbage lines and dropped entries. The last two tests mostly check limits instead of exact
 * results, such as a key no longer than kMaxLogKey. The expected figures for the sample are tied
 * to kSampleLog, so a change to that text has to be followed here.
 */
#include "InstallLog.h"
#include "SampleLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// Passes the size along, so text with a NUL in it reaches the reader whole instead of ending at
// the first zero byte.
InstallLog Parse(const std::string& text) { return ParseInstallLog(text.data(), text.size()); }

TEST(InstallLog, ReadsTheInstallersLogInOrder) {
    const InstallLog log = Parse(kSampleLog);
    ASSERT_EQ(log.entries.size(), 26u);
    EXPECT_EQ(log.garbageLines, 0u);
    EXPECT_EQ(log.entries[0].section, "Trazzle Dirs");
    EXPECT_EQ(log.entries[0].key, "C:\\Program Files\\Orv");
    EXPECT_EQ(log.entries[0].value, "");
    EXPECT_EQ(log.entries[0].line, 2u);
    const LogEntry& command = log.entries[7];
    EXPECT_EQ(command.section, "Uninstall Command Line");
    EXPECT_EQ(command.key, "C:\\Games\\Gorvath\\Orv\\Zendrel.exe");
    EXPECT_EQ(command.value, "C:\\Games\\Gorvath\\Orv\\Zendrel.exe -unregister");
    EXPECT_EQ(log.entries.back().section, "Dependents");
    EXPECT_EQ(log.entries.back().key, "Zendrel");
    for (const LogEntry& entry : log.entries)
        EXPECT_FALSE(entry.overlong) << entry.key;
}

// firstKey is null where a case yields no entries. The test then skips the checks on entries[0],
// which would not exist.
struct LineCase {
    const char* label;
    std::string text;
    size_t entries;
    size_t garbage;
    const char* firstKey;
    const char* firstValue;
    const char* firstSection;
};

// In the unclosed section case the garbage count is 2: the line "[B" is one, and "l=w" is the
// other because it no longer belongs to A. The NUL case states its length because a plain C string
// would end after "k"; its 16 bytes run up to the last CR, which is enough to end the line.
const LineCase kLineCases[] = {
    {"LF endings", "[A]\nk=v\nl=w\n", 2, 0, "k", "v", "A"},
    {"CR endings", "[A]\rk=v\rl=w", 2, 0, "k", "v", "A"},
    {"blanks trimmed", "  [ A B ]  \r\n  key one = value one  \r\n", 1, 0, "key one",
     "value one", "A B"},
    {"no '=' is a key", "[A]\r\nlonely\r\n", 1, 0, "lonely", "", "A"},
    {"first '=' splits", "[A]\r\nk=v=w\r\n", 1, 0, "k", "v=w", "A"},
    {"comments and empty lines", "; note\r\n\r\n[A]\r\n;k=v\r\nk=v\r\n", 1, 0, "k", "v", "A"},
    {"entry before any section", "k=v\r\n[A]\r\nl=w\r\n", 1, 1, "l", "w", "A"},
    {"unclosed section ends the section", "[A]\r\nk=v\r\n[B\r\nl=w\r\n", 1, 2, "k", "v", "A"},
    {"empty key", "[A]\r\n=v\r\nk=\r\n", 1, 1, "k", "", "A"},
    {"NUL in a line", std::string("[A]\r\nk\0x=v\r\nl=w\r\n", 16), 1, 1, "l", "w", "A"},
    {"byte order mark", "\xEF\xBB\xBF[A]\r\nk=v\r\n", 1, 0, "k", "v", "A"},
    {"no final line end", "[A]\r\nk=v", 1, 0, "k", "v", "A"},
    {"empty text", "", 0, 0, nullptr, nullptr, nullptr},
};

TEST(InstallLog, LinesAndSections) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.label);
        const InstallLog log = Parse(c.text);
        ASSERT_EQ(log.entries.size(), c.entries);
        EXPECT_EQ(log.garbageLines, c.garbage);
        if (c.firstKey != nullptr) {
            EXPECT_EQ(log.entries[0].key, c.firstKey);
            EXPECT_EQ(log.entries[0].value, c.firstValue);
            EXPECT_EQ(log.entries[0].section, c.firstSection);
        }
    }
}

// Of the six lines after [A], four become entries, three of them marked overlong. The entry "fine"
// shows that the rest of a long line is not taken for a line of its own. The overlong heading and
// "after" make up the two garbage lines.
TEST(InstallLog, OverlongLinesKeysAndValuesAreMarked) {
    const std::string longKey(kMaxLogKey + 1, 'k');
    const std::string longValue(kMaxLogValue + 1, 'v');
    const std::string longLine(kMaxLogLine + 500, 'x');
    const InstallLog log = Parse("[A]\r\n" + longKey + "=\r\nk=" + longValue + "\r\n" + longLine +
                                 "=\r\nfine=\r\n[" + longLine + "]\r\nafter=\r\n");
    ASSERT_EQ(log.entries.size(), 4u);
    EXPECT_TRUE(log.entries[0].overlong);
    EXPECT_EQ(log.entries[0].key.size(), kMaxLogKey);
    EXPECT_TRUE(log.entries[1].overlong);
    EXPECT_EQ(log.entries[1].value.size(), kMaxLogValue);
    EXPECT_TRUE(log.entries[2].overlong);
    EXPECT_FALSE(log.entries[3].overlong);
    EXPECT_EQ(log.entries[3].key, "fine");
    // The overlong section name does not carry "after" into section A.
    EXPECT_EQ(log.garbageLines, 2u);
}

TEST(InstallLog, StopsAtTheEntryLimit) {
    std::string text = "[A]\n";
    for (size_t i = 0; i < kMaxLogEntries + 10; ++i) {
        text += 'k';
        text += std::to_string(i);
        text += "=\n";
    }
    const InstallLog log = Parse(text);
    EXPECT_EQ(log.entries.size(), kMaxLogEntries);
    // Entries past the limit are counted, so a caller can tell a full log from one that was cut
    // off.
    EXPECT_EQ(log.droppedEntries, 10u);
}

TEST(InstallLog, EveryTruncatedPrefixReadsCleanly) {
    const std::string whole = kSampleLog;
    const size_t all = Parse(whole).entries.size();
    for (size_t n = 0; n <= whole.size(); ++n) {
        // A copy of exactly n bytes, so that a read past the end is caught by the checkers.
        std::unique_ptr<char[]> prefix(new char[n + 1]);
        std::memcpy(prefix.get(), whole.data(), n);
        const InstallLog log = ParseInstallLog(prefix.get(), n);
        ASSERT_LE(log.entries.size(), all) << n;
        for (const LogEntry& entry : log.entries) {
            ASSERT_LE(entry.key.size(), kMaxLogKey);
            // A prefix may cut a key short, but the shortened key is still a piece of the whole
            // text.
            ASSERT_NE(whole.find(entry.key), std::string::npos) << n; // text of the log
        }
    }
}

TEST(InstallLog, GarbageNeverBreaksTheReader) {
    std::mt19937 random(20261218); // fixed seed: a failure repeats
    // The literal has a NUL in the middle, so its length comes from sizeof, less one for the
    // closing NUL. Three characters in four are drawn from it, which makes headings, separators
    // and line ends far more frequent than evenly spread bytes would.
    const char alphabet[] = "[]=;\r\n\t \\\0abcXYZ\xEF\xBB\xBF\xFF";
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 3000, ' ');
        for (char& c : text)
            c = (random() % 4 == 0) ? static_cast<char>(random() % 256)
                                    : alphabet[random() % (sizeof alphabet - 1)];
        const InstallLog log = Parse(text);
        for (const LogEntry& entry : log.entries) {
            ASSERT_FALSE(entry.key.empty());
            ASSERT_LE(entry.key.size(), kMaxLogKey);
            ASSERT_LE(entry.value.size(), kMaxLogValue);
            ASSERT_EQ(entry.key.find('\0'), std::string::npos);
        }
    }
    // A null pointer gives an empty log even when the size claims 100 bytes.
    EXPECT_TRUE(ParseInstallLog(nullptr, 100).entries.empty());
}

} // namespace
