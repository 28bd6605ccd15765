/*
 * Tests the bookkeeping behind the list's thumbnails, without any picture, file or connection. A
 * picture's path gives the digest that names its cache file; ThumbnailIndex tracks those files by
 * size and last use and says which must go, ThumbnailSlots hands out a fixed number of places, and
 * ThumbnailRequests queues what is still to be fetched for the rows in view. Index and slots give
 * up the least recently used first, while the queue drops its oldest request.
 */
#include "Thumbnails.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvdl {
namespace {

const std::string kHex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(ThumbnailNames, ThePathNamesTheFileByItsDigest) {
    struct Case {
        std::string path;
        std::string hex; // empty: no file of the cache
    };
    // The digest becomes a file name, so just 64 lower-case hex digits after the exact prefix are
    // accepted. The cases with "A", ".." and a backslash are also 64 characters long, which shows
    // that the length alone does not decide.
    const Case cases[] = {
        {"/v1/pictures/sha256:" + kHex, kHex},
        {"/v1/pictures/sha256:" + kHex.substr(1), ""},        // one digit short
        {"/v1/pictures/sha256:" + kHex + "0", ""},            // one too many
        {"/v1/pictures/sha256:" + kHex.substr(1) + "A", ""},  // upper case
        {"/v1/pictures/sha256:" + kHex.substr(2) + "..", ""}, // no path of a folder above
        {"/v1/pictures/sha256:" + kHex.substr(1) + "\\", ""},
        {"/v1/pictures/sha1:" + kHex, ""},
        {"/v1/files/sha256:" + kHex, ""},
        {"sha256:" + kHex, ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ThumbnailHexOf(c.path), c.hex);
    }
    EXPECT_TRUE(IsThumbnailFileName(kHex));
    for (const std::string& name : {kHex + ".tmp", std::string("odt1a2b.tmp"), kHex.substr(3),
                                    std::string("Installed.txt"), std::string()})
        EXPECT_FALSE(IsThumbnailFileName(name)) << name;
}

// Makes a name as long as a real digest out of one letter, so the tables below can write 'a' for a
// file.
std::string Name(char c) {
    return std::string(64, c);
}

// Evicts from an index of files (name, size, used) bounded by maxFiles and maxBytes.
struct EvictionCase {
    const char* what;
    size_t maxFiles;
    uint64_t maxBytes;
    std::vector<std::tuple<char, uint64_t, uint64_t>> files;
    // The file that may not be evicted, whatever its age or size.
    char keep; // 0: none
    // In the order they go, since the result is compared as a sequence.
    std::vector<char> evicted;
};

TEST(ThumbnailIndex, TheLeastRecentlyUsedGoFirstUntilBothBoundsHold) {
    // Bytes past the bound: 30 against 25, so b, used at 1, goes and 20 remain. In the last case
    // 40 stand against 20; b and c go, and the 30 of a stay although they are still too many,
    // because a is kept.
    const EvictionCase cases[] = {
        {"within both bounds", 3, 100, {{'a', 10, 1}, {'b', 10, 2}, {'c', 10, 3}}, 0, {}},
        {"one file too many", 2, 100, {{'a', 10, 5}, {'b', 10, 2}, {'c', 10, 3}}, 0, {'b'}},
        {"bytes past the bound", 10, 25, {{'a', 10, 3}, {'b', 10, 1}, {'c', 10, 2}}, 0, {'b'}},
        {"a big old one frees room for many",
         10,
         50,
         {{'a', 45, 1}, {'b', 5, 2}, {'c', 5, 3}},
         0,
         {'a'}},
        {"used at once: the lower name first", 1, 100, {{'b', 1, 7}, {'a', 1, 7}}, 0, {'a'}},
        {"the file just written stays", 1, 100, {{'a', 1, 1}, {'b', 1, 2}}, 'a', {'b'}},
        {"even alone past the bounds", 0, 0, {{'a', 50, 1}}, 'a', {}},
        {"every other file goes", 2, 20, {{'a', 30, 9}, {'b', 5, 1}, {'c', 5, 2}}, 'a', {'b', 'c'}},
    };
    for (const EvictionCase& c : cases) {
        SCOPED_TRACE(c.what);
        ThumbnailIndex index(c.maxFiles, c.maxBytes);
        uint64_t total = 0;
        for (const auto& [name, size, used] : c.files) {
            index.Put(Name(name), size, used);
            total += size;
        }
        std::vector<std::string> expected;
        // Adds up the sizes of the files expected to go, to check the byte count that Evict
        // leaves.
        uint64_t gone = 0;
        for (char name : c.evicted) {
            expected.push_back(Name(name));
            for (const auto& [n, size, used] : c.files)
                gone += n == name ? size : 0;
        }
        EXPECT_EQ(index.Evict(c.keep != 0 ? Name(c.keep) : std::string()), expected);
        EXPECT_EQ(index.Count(), c.files.size() - c.evicted.size());
        EXPECT_EQ(index.Bytes(), total - gone);
        for (char name : c.evicted)
            EXPECT_FALSE(index.Holds(Name(name)));
        EXPECT_TRUE(index.Evict(c.keep != 0 ? Name(c.keep) : std::string()).empty())
            << "within the bounds after one eviction";
    }
}

TEST(ThumbnailIndex, AUseKeepsAFileAndAReplacementCountsOnce) {
    ThumbnailIndex index(2, 1000);
    index.Put(Name('a'), 10, 1);
    index.Put(Name('b'), 10, 2);
    index.Touch(Name('a'), 3);   // read from the cache: now the most recent
    index.Touch(Name('z'), 4);   // not there: nothing
    // Replaces the old size instead of adding to it: 10 for a and 30 for b make 40, not 50.
    index.Put(Name('b'), 30, 2); // written again, bigger
    EXPECT_EQ(index.Count(), 2u);
    EXPECT_EQ(index.Bytes(), 40u);
    // Put does not evict by itself; the index holds three files until Evict is called. By then a
    // was used at 3 and b at 2, so b goes.
    index.Put(Name('c'), 10, 5);
    EXPECT_EQ(index.Evict(Name('c')), std::vector<std::string>{Name('b')});
    index.Remove(Name('a'));
    // Removing a name that is already gone changes nothing; c's 10 bytes are left.
    index.Remove(Name('a'));
    EXPECT_EQ(index.Count(), 1u);
    EXPECT_EQ(index.Bytes(), 10u);
}

TEST(ThumbnailSlots, ANewKeyTakesAFreeSlotThenTheLeastRecentlyUsed) {
    ThumbnailSlots slots(3);
    EXPECT_EQ(slots.Find("a"), -1);
    EXPECT_EQ(slots.Take("a"), 0);
    EXPECT_EQ(slots.Take("b"), 1);
    EXPECT_EQ(slots.Take("c"), 2);
    EXPECT_EQ(slots.Take("b"), 1) << "its own slot";
    // Find counts as a use, not just as a question. From least to most recent the order is now c,
    // b, a, so d takes slot 2 from c, and e then takes slot 1 from b.
    EXPECT_EQ(slots.Find("a"), 0); // now the most recent: c is the least
    EXPECT_EQ(slots.Take("d"), 2);
    EXPECT_EQ(slots.Find("c"), -1);
    EXPECT_EQ(slots.Take("e"), 1);
    EXPECT_EQ(slots.Find("b"), -1);
    EXPECT_EQ(slots.Find("a"), 0);
    slots.Clear();
    EXPECT_EQ(slots.Find("a"), -1);
    EXPECT_EQ(slots.Take("f"), 0);
    // With no slots at all, Take has to answer -1 too, so callers cannot count on getting one.
    ThumbnailSlots none(0);
    EXPECT_EQ(none.Take("a"), -1);
}

TEST(ThumbnailRequests, RowsScrolledAwayAreDroppedAndEachThumbnailAskedOnce) {
    ThumbnailRequests requests(4);
    // Stands for the caller's check that a row still shows the thumbnail; this one accepts any
    // row.
    auto any = [](const ThumbnailRequest&) { return true; };
    requests.Want(0, Name('a'), "/a");
    requests.Want(1, Name('b'), "/b");
    // The request for a moves from row 0 to row 2, so five calls leave four requests, exactly the
    // capacity.
    requests.Want(2, Name('a'), "/a"); // the same thumbnail in another row: asked once, there
    requests.Want(30, Name('c'), "/c");
    requests.Want(31, Name('d'), "/d");
    EXPECT_EQ(requests.Size(), 4u);
    EXPECT_TRUE(requests.Holds(Name('a')));
    // Scrolled down to rows 30 to 40: the two above are dropped on the way.
    std::optional<ThumbnailRequest> next = requests.Next(30, 40, any);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->hex, Name('c'));
    EXPECT_EQ(next->path, "/c");
    EXPECT_EQ(next->row, 30u);
    EXPECT_FALSE(requests.Holds(Name('a')));
    // A row that no longer shows its thumbnail (the list sorted anew) is dropped too.
    EXPECT_FALSE(requests.Next(0, 100, [](const ThumbnailRequest& r) { return r.row != 31; }));
    EXPECT_EQ(requests.Size(), 0u);

    // Past the capacity the oldest goes.
    for (char c : {'a', 'b', 'c', 'd', 'e'})
        requests.Want(static_cast<size_t>(c - 'a'), Name(c), "");
    EXPECT_EQ(requests.Size(), 4u);
    EXPECT_FALSE(requests.Holds(Name('a')));
    // Requests are served oldest first, and with a pushed out by e that is b.
    next = requests.Next(0, 100, any);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->hex, Name('b'));
    requests.Clear();
    EXPECT_FALSE(requests.Next(0, 100, any));
}

} // namespace
} // namespace orvdl
