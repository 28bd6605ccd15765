// A search one page at a time: the query read from a record, the text match, and the pages that
// walk a folder's files.
#include "SearchPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace exchange;

// Stores each value together with its terminator, hence size() + 1; the test for a value without
// one sets it directly.
MetaDataRecord RecordOf(const std::vector<std::pair<std::string, std::string>>& keys) {
    MetaDataRecord record;
    for (const auto& [key, value] : keys)
        EXPECT_TRUE(record.Set(key.c_str(), value.c_str(), value.size() + 1));
    return record;
}

TEST(SearchQuery, ValuesAreReadAndBounded) {
    // expected counts only where read is true; the refused cases leave it at its defaults.
    struct Case {
        std::vector<std::pair<std::string, std::string>> keys;
        bool read;
        SearchQuery expected;
    };
    // A limit has to be a plain number from 1 to 200. Sort and order accept only known words, in
    // lower case. An empty sort or order means the default, name and ascending, while an empty
    // limit is refused.
    const Case cases[] = {
        {{}, true, {"", "", "", kDefaultSearchLimit}},
        {{{"FileDataType", "Gorvath_skinfile"}, {"SearchText", "red"}, {"SearchAfter", "c1"}},
         true,
         {"Gorvath_skinfile", "red", "c1", kDefaultSearchLimit}},
        {{{"SearchLimit", "1"}}, true, {"", "", "", 1}},
        {{{"SearchLimit", "200"}}, true, {"", "", "", 200}},
        {{{"SearchLimit", "0"}}, false, {}},
        {{{"SearchLimit", "201"}}, false, {}},
        {{{"SearchLimit", "1000"}}, false, {}},
        {{{"SearchLimit", ""}}, false, {}},
        {{{"SearchLimit", "5x"}}, false, {}},
        {{{"SearchLimit", "-5"}}, false, {}},
        {{{"SearchText", std::string(kMaxSearchTextLength, 't')}},
         true,
         {"", std::string(kMaxSearchTextLength, 't'), "", kDefaultSearchLimit}},
        {{{"SearchText", std::string(kMaxSearchTextLength + 1, 't')}}, false, {}},
        {{{"SearchAfter", std::string(kMaxSearchCursorLength + 1, 'c')}}, false, {}},
        {{{"SearchSort", "downloads"}, {"SearchOrder", "desc"}},
         true,
         {"", "", "", kDefaultSearchLimit, "downloads", true}},
        {{{"SearchSort", "updated"}, {"SearchOrder", "asc"}},
         true,
         {"", "", "", kDefaultSearchLimit, "updated", false}},
        {{{"SearchSort", ""}, {"SearchOrder", ""}}, true, {"", "", "", kDefaultSearchLimit}},
        {{{"SearchOrder", "desc"}}, true, {"", "", "", kDefaultSearchLimit, "name", true}},
        {{{"SearchSort", "size"}}, false, {}},
        {{{"SearchSort", "Name"}}, false, {}},
        {{{"SearchSort", "downloads; drop"}}, false, {}},
        {{{"SearchOrder", "up"}}, false, {}},
        {{{"SearchOrder", "DESC"}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.empty() ? "(no keys)" : c.keys[0].first + "=" + c.keys[0].second);
        SearchQuery query;
        // Marks the query so that both outcomes show: a refused record leaves the text alone, and
        // an accepted one without SearchText has to clear it.
        query.text = "unchanged";
        ASSERT_EQ(ReadSearchQuery(RecordOf(c.keys), query), c.read);
        if (!c.read) {
            EXPECT_EQ(query.text, "unchanged");
            continue;
        }
        EXPECT_EQ(query.dataType, c.expected.dataType);
        EXPECT_EQ(query.text, c.expected.text);
        EXPECT_EQ(query.after, c.expected.after);
        EXPECT_EQ(query.limit, c.expected.limit);
        EXPECT_EQ(query.sort, c.expected.sort);
        EXPECT_EQ(query.descending, c.expected.descending);
    }
}

TEST(SearchQuery, AValueWithoutTerminatorIsReadToItsEnd) {
    MetaDataRecord record;
    // The size is 4, so no terminator is part of the value, and reading has to go by the size.
    ASSERT_TRUE(record.Set("SearchText", "blue", 4));
    SearchQuery query;
    ASSERT_TRUE(ReadSearchQuery(record, query));
    EXPECT_EQ(query.text, "blue");
}

TEST(SearchText, PlainTextIgnoringTheCaseOfAsciiLetters) {
    struct Case {
        const char* text;
        const char* part;
        bool found;
    };
    // The * and % stand for themselves. 0xC9 and 0xE9 differ by the same bit as an ASCII letter's
    // two cases but are not folded. Their literals are split because a d right after the escape
    // would be read as one more hex digit. In aaab the match starts at the second letter, after a
    // first try that fails at the third.
    const Case cases[] = {
        {"Red Tarvek", "red", true},
        {"Red Tarvek", "TARVEK", true},
        {"Red Tarvek", "", true},
        {"", "", true},
        {"", "r", false},
        {"Red", "Red Tarvek", false},
        {"a*b", "*", true},
        {"axb", "a*b", false},
        {"100%", "0%", true},
        {"r\xc9"
         "d",
         "r\xe9", false},
        {"r\xc9"
         "d",
         "r\xc9", true},
        {"aaab", "aab", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.part);
        EXPECT_EQ(ContainsIgnoringCase(c.text, c.part), c.found);
    }
}

struct Listed {
    std::string name, author, description;
};

// Keys are k_ plus the name, so items sorted by name are also sorted by key, the order in which
// the cursor moves.
std::vector<SearchItem> ItemsOf(const std::vector<Listed>& listed) {
    std::vector<SearchItem> items;
    for (const Listed& l : listed)
        items.push_back({"k_" + l.name, l.name, l.author, l.description, {}});
    return items;
}

// A page is a list of positions in the items, which ItemsOf made in the order of listed, so the
// same position finds the name; at throws if one is out of range.
std::vector<std::string> NamesOf(const std::vector<Listed>& listed,
                                 const std::vector<size_t>& page) {
    std::vector<std::string> names;
    for (size_t i : page)
        names.push_back(listed.at(i).name);
    return names;
}

TEST(SearchPage, PagesPickMatchesAfterTheCursor) {
    const std::vector<Listed> listed = {
        {"a.ozf", "Ann", "red skin"}, {"b.ozf", "Bo", "blue face"}, {"c.ozf", "Red Cy", "logo"},
        {"d.ozf", "Di", "plain"},     {"e.ozf", "Ed", "RED car"},   {"red.ozf", "Fay", "x"},
    };
    const std::vector<SearchItem> items = ItemsOf(listed);
    struct Case {
        const char* text;
        const char* after;
        size_t limit;
        std::vector<std::string> page;
        const char* next;
    };
    // next is the key of the page's last item, set only when another match follows: for red, a
    // limit of 3 leaves red.ozf for later and gives k_e.ozf, while 4 takes all and gives an empty
    // next. The cursor need not be an existing key: after k_bz comes c.ozf, the first with a
    // greater key.
    const Case cases[] = {
        {"", "", 50, {"a.ozf", "b.ozf", "c.ozf", "d.ozf", "e.ozf", "red.ozf"}, ""},
        {"", "", 2, {"a.ozf", "b.ozf"}, "k_b.ozf"},
        {"", "k_b.ozf", 2, {"c.ozf", "d.ozf"}, "k_d.ozf"},
        {"", "k_d.ozf", 2, {"e.ozf", "red.ozf"}, ""},
        {"", "k_red.ozf", 2, {}, ""},
        {"", "k_bz", 1, {"c.ozf"}, "k_c.ozf"},
        {"red", "", 50, {"a.ozf", "c.ozf", "e.ozf", "red.ozf"}, ""},
        {"red", "", 3, {"a.ozf", "c.ozf", "e.ozf"}, "k_e.ozf"},
        {"red", "k_e.ozf", 3, {"red.ozf"}, ""},
        {"red", "", 4, {"a.ozf", "c.ozf", "e.ozf", "red.ozf"}, ""},
        {"nothing", "", 50, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " after " + c.after + " limit " +
                     std::to_string(c.limit));
        SearchQuery query;
        query.text = c.text;
        query.after = c.after;
        query.limit = c.limit;
        // Not empty at the start, so that the last page can be seen to clear it.
        std::string next = "stale";
        EXPECT_EQ(NamesOf(listed, SearchPageOf(items, query, next)), c.page);
        EXPECT_EQ(next, c.next);
    }
}

// The uploader counts as the name, author and description do, ignoring case.
TEST(SearchPage, TheUploaderMatchesToo) {
    const std::vector<SearchItem> items = {
        {"k_a", "a.ozf", "Ann", "red skin", "Quill"},
        {"k_b", "b.ozf", "Bo", "blue face", "marta"},
        {"k_c", "c.ozf", "Cy", "logo", "Quillan"},
    };
    struct Case {
        const char* text;
        std::vector<std::string> page;
    };
    // quill is found in Quillan as well, since a part of the uploader's name is enough.
    const Case cases[] = {
        {"quill", {"a.ozf", "c.ozf"}},
        {"MARTA", {"b.ozf"}},
        {"quillan", {"c.ozf"}},
        {"nobody", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SearchQuery query;
        query.text = c.text;
        std::string next;
        std::vector<std::string> names;
        for (size_t i : SearchPageOf(items, query, next))
            names.push_back(std::string(items.at(i).name));
        EXPECT_EQ(names, c.page);
    }
}

// Walking the pages from the cursor each gives visits every match exactly once, at any limit.
TEST(SearchPage, AWalkVisitsEveryMatchOnce) {
    std::vector<Listed> listed;
    // The letter starts again after 26, so fa126 is made after fz125 and the list is not yet in
    // order; the number keeps the names apart. Every third author is Match, which makes 13 matches
    // among 37.
    for (int i = 0; i < 37; ++i)
        listed.push_back({"f" + std::string(1, static_cast<char>('a' + i % 26)) +
                              std::to_string(100 + i) + ".ozf",
                          i % 3 == 0 ? "Match" : "Other", ""});
    // The pages follow key order; with unsorted items, a walk that goes on after the cursor's key
    // could pass over some matches or give them twice.
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    const std::vector<SearchItem> items = ItemsOf(listed);
    // The 13 matches come as 5, 5 and 3 at a limit of 5; at 13 the first page holds them all and
    // ends the walk.
    for (size_t limit : {1u, 2u, 5u, 13u, 200u}) {
        SCOPED_TRACE(limit);
        SearchQuery query;
        query.text = "match";
        query.limit = limit;
        std::vector<std::string> seen;
        // The bound makes a cursor that does not move on fail the test and not run for ever; even
        // a limit of 1 needs only 13 pages.
        for (int pages = 0; pages < 100; ++pages) {
            std::string next;
            std::vector<std::string> page = NamesOf(listed, SearchPageOf(items, query, next));
            EXPECT_LE(page.size(), limit);
            seen.insert(seen.end(), page.begin(), page.end());
            if (next.empty())
                break;
            query.after = next;
        }
        std::vector<std::string> expected;
        // Taken from the sorted list, so seen has to agree in order as well, with nothing
        // repeated.
        for (const Listed& l : listed)
            if (l.author == "Match")
                expected.push_back(l.name);
        EXPECT_EQ(seen, expected);
    }
}

} // namespace
