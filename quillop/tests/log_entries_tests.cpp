/*
 * Compares the path walk, the section and path builders and the backslash removal with literal
 * results. The walk keeps its place in a cursor held by the caller, and Prefixes gathers its steps
 * into a list. The builders also get buffers too small for the result, where they must return
 * false and leave a cut but terminated text.
 */
#include "LogEntries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Prefixes(const char* path) {
    std::vector<std::string> prefixes;
    // A null cursor both starts the walk and marks its end, so the test comes after the call and
    // even "" yields one prefix. The bound of 100 ends a walk whose cursor never returns to null.
    const char* cursor = nullptr;
    char prefix[260];
    do {
        NextPathPrefix(path, prefix, sizeof prefix, &cursor);
        prefixes.push_back(prefix);
    } while (cursor != nullptr && prefixes.size() < 100);
    return prefixes;
}

struct PrefixCase {
    const char* path;
    std::vector<std::string> prefixes;
};

TEST(LogEntries, NextPathPrefixWalksEveryLevel) {
    // A prefix stops before a backslash, hence "" and "\" ahead of "\\server"; the last one is the
    // whole path, trailing backslash included.
    const PrefixCase cases[] = {
        {"C:\\A\\B", {"C:", "C:\\A", "C:\\A\\B"}},
        {"C:", {"C:"}},
        {"", {""}},
        {"\\\\server\\share", {"", "\\", "\\\\server", "\\\\server\\share"}},
        {"C:\\A\\", {"C:", "C:\\A", "C:\\A\\"}},
        {"Software\\Quenlar\\Setup\\Trazzle",
         {"Software", "Software\\Quenlar", "Software\\Quenlar\\Setup",
          "Software\\Quenlar\\Setup\\Trazzle"}},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Prefixes(c.path), c.prefixes);
    }
}

TEST(LogEntries, SectionNamesAndPaths) {
    char text[260];
    EXPECT_TRUE(FormatSectionName("Trazzle", kDirsWord, text, sizeof text));
    EXPECT_STREQ(text, "Trazzle Dirs");
    EXPECT_TRUE(FormatSectionName("Zendrel", kRegistryItemsWord, text, sizeof text));
    EXPECT_STREQ(text, "Zendrel Registry Items");
    EXPECT_TRUE(FormatSectionName(kUnknownSectionPrefix, kFilesWord, text, sizeof text));
    EXPECT_STREQ(text, "Unknown Files");
    // "Zendrel Dir" is 11 characters and fills the buffer with its NUL; "Zendrel Dirs" needs 13
    // bytes and is cut to the same text.
    char section[12];
    EXPECT_TRUE(FormatSectionName("Zendrel", "Dir", section, sizeof section));
    EXPECT_FALSE(FormatSectionName("Zendrel", kDirsWord, section, sizeof section));
    EXPECT_STREQ(section, "Zendrel Dir");
    EXPECT_TRUE(JoinPath("C:\\P", kInstallLogName, text, sizeof text));
    EXPECT_STREQ(text, "C:\\P\\TrazzleInstall.inf");
    char small[8];
    EXPECT_FALSE(JoinPath("C:\\P", kInstallLogName, small, sizeof small));
    EXPECT_STREQ(small, "C:\\P\\Tr");
}

TEST(LogEntries, RemovesOneTrailingBackslash) {
    const char* cases[][2] = {
        {"C:\\P\\", "C:\\P"}, {"C:\\P\\\\", "C:\\P\\"}, {"C:\\P", "C:\\P"}, {"", ""}, {"\\", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        char text[260];
        std::snprintf(text, sizeof text, "%s", c[0]);
        RemoveTrailingBackslash(text);
        EXPECT_STREQ(text, c[1]);
    }
}

} // namespace
