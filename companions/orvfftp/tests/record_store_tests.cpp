// Metadata records, their reference counts and copies, and handles that are refused.
#include "HandleTable.h"
#include "MetaDataRecord.h"
#include "MetaDataStore.h"
#include "RawBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using orvfftp::HandleCounter;
using orvfftp::HandleTable;
using exchange::MetaDataRecord;
using orvfftp::MetaDataStore;

namespace {

// The three sets leave two entries, since "AUTHNAME" matches "AuthName" without regard to case.
// The later set replaces the value, but entry 0 keeps the spelling and the place the key first
// had.
TEST(MetaDataRecord, KeysIgnoreCaseAndKeepTheirFirstSpellingAndPlace) {
    MetaDataRecord record;
    ASSERT_TRUE(record.Set("AuthName", "first", 6));
    ASSERT_TRUE(record.Set("OBJDESC", "d", 2));
    ASSERT_TRUE(record.Set("AUTHNAME", "second", 7));
    ASSERT_EQ(record.Count(), 2u);
    EXPECT_EQ(record.Entry(0).key, "AuthName");
    EXPECT_STREQ(record.Find("authname")->Text(), "second");
    // The size is the one given to Set: "second" is six letters and the caller counted its
    // terminator, so 7.
    EXPECT_EQ(record.Find("authname")->Size(), 7u);
    EXPECT_EQ(record.Find("AUTHNAMEX"), nullptr);
    EXPECT_EQ(record.Find(nullptr), nullptr);
}

TEST(MetaDataRecord, ValueWithoutTerminatorReadsAsText) {
    MetaDataRecord record;
    // Only three of the six bytes are handed over, and none of them is a terminator. Text must
    // still end after "abc", while Size stays at 3 and does not count an added terminator.
    ASSERT_TRUE(record.Set("k", "abcdef", 3));
    EXPECT_STREQ(record.Find("k")->Text(), "abc");
    EXPECT_EQ(record.Find("k")->Size(), 3u);
}

// A refused Set must have no partial effect. Each row breaks one rule, on a record prepared so
// that the other limits do not come into play.
TEST(MetaDataRecord, RefusedSetsLeaveTheRecordUnchanged) {
    MetaDataRecord full;
    // Empty values fill the record up to the entry limit while its raw form stays small, so the
    // later refusal comes from the count alone.
    for (size_t i = 0; i < exchange::kMaxMetaDataEntries; ++i)
        ASSERT_TRUE(full.Set(NumberedKey("k", i).c_str(), "", 0));
    // Three values of the largest size are accepted. A fourth as large is within the limit for a
    // single value, but it takes the raw form as a whole past its own limit.
    MetaDataRecord large;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(large.Set(NumberedKey("v", i).c_str(),
                              std::string(exchange::kMaxMetaDataValueSize, 'x').c_str(),
                              exchange::kMaxMetaDataValueSize));
    std::string longKey(exchange::kMaxMetaDataKeyLength + 1, 'k');
    std::string bigValue(exchange::kMaxMetaDataValueSize + 1, 'v');
    std::string nearlyMax(exchange::kMaxMetaDataValueSize, 'w');
    struct Case {
        const char* label;
        MetaDataRecord* record;
        const char* key;
        const void* value;
        size_t size;
    };
    MetaDataRecord plain;
    ASSERT_TRUE(plain.Set("present", "1", 1));
    const Case cases[] = {
        {"null key", &plain, nullptr, "v", 1},
        {"empty key", &plain, "", "v", 1},
        {"key above the limit", &plain, longKey.c_str(), "v", 1},
        {"null value with a size", &plain, "k", nullptr, 1},
        {"value above the limit", &plain, "k", bigValue.data(), bigValue.size()},
        {"one entry too many", &full, "another", "", 0},
        {"raw form above the limit", &large, "v3", nearlyMax.data(), nearlyMax.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both figures are taken just before the call, because the rows use three different
        // records and five of them share the same one.
        size_t count = c.record->Count();
        size_t rawSize = c.record->RawSize();
        EXPECT_FALSE(c.record->Set(c.key, c.value, c.size));
        EXPECT_EQ(c.record->Count(), count);
        EXPECT_EQ(c.record->RawSize(), rawSize);
    }
    EXPECT_STREQ(plain.Find("present")->Text(), "1");
    // Replacing a value adds no entry, so a full record accepts it. The upper-case K finds the key
    // that was stored as "k0".
    EXPECT_TRUE(full.Set("K0", "replaced", 8)) << "an existing key may still change";
    // The key refused above with a large value is accepted with five bytes, which shows that the
    // size was the reason and that the refusal left nothing behind.
    EXPECT_TRUE(large.Set("v3", "small", 5));
}

// CopyFrom replaces what the target held, so "old" is gone afterwards. Changes to the copy, both
// to a shared key and by a new one, must not reach the source.
TEST(MetaDataRecord, CopyIsIndependent) {
    MetaDataRecord source;
    ASSERT_TRUE(source.Set("a", "1", 1));
    MetaDataRecord copy;
    ASSERT_TRUE(copy.Set("old", "x", 1));
    ASSERT_TRUE(copy.CopyFrom(source));
    ASSERT_TRUE(copy.Set("a", "2", 1));
    ASSERT_TRUE(copy.Set("b", "3", 1));
    EXPECT_STREQ(source.Find("a")->Text(), "1");
    EXPECT_EQ(source.Find("b"), nullptr);
    EXPECT_EQ(copy.Find("old"), nullptr);
    // Changing "a" from "1" to "2" keeps its length, so the difference is entry "b" alone: 8 fixed
    // bytes, one byte of key and one byte of value.
    EXPECT_EQ(copy.RawSize(), source.RawSize() + 8 + 1 + 1);
}

// Each test gets a fresh counter and store. The counter must stay declared before the store,
// because members are built in that order and the store's initializer is given the counter.
class StoreTest : public ::testing::Test {
protected:
    HandleCounter counter;
    MetaDataStore store{counter};
};

// New hands out a record that already has one reference, so the first AddRef answers 2. The record
// stays findable down to a count of 1, and the Release that reaches 0 removes it from the store.
TEST_F(StoreTest, ReferenceCountsAndRelease) {
    uint32_t h = store.New();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(store.AddRef(h), 2u);
    EXPECT_EQ(store.AddRef(h), 3u);
    EXPECT_EQ(store.Release(h), 2u);
    EXPECT_EQ(store.Release(h), 1u);
    ASSERT_NE(store.Find(h), nullptr);
    EXPECT_EQ(store.Release(h), 0u);
    EXPECT_EQ(store.Find(h), nullptr);
    EXPECT_EQ(store.Count(), 0u);
}

TEST_F(StoreTest, CopiesAreIndependentWithTheirOwnCount) {
    uint32_t source = store.New();
    ASSERT_TRUE(store.Set(source, "FileDataType", "Gorvath_logofile", 17));
    // The source is raised to two references before the copy is made. A copy that took over this
    // count would answer 1 to its first Release instead of 0.
    ASSERT_EQ(store.AddRef(source), 2u);
    uint32_t copy = store.NewCopy(source);
    ASSERT_NE(copy, 0u);
    ASSERT_NE(copy, source);
    ASSERT_TRUE(store.Set(copy, "FileDataType", "Gorvath_facefile", 17));
    EXPECT_STREQ(store.Find(source)->Find("filedatatype")->Text(), "Gorvath_logofile");
    EXPECT_STREQ(store.Find(copy)->Find("filedatatype")->Text(), "Gorvath_facefile");
    EXPECT_EQ(store.Release(copy), 0u) << "a copy starts with one reference";
    // Releasing the copy has not touched the source's count: it falls from 2 to 1 and the record
    // stays readable.
    EXPECT_EQ(store.Release(source), 1u);
    EXPECT_STREQ(store.Find(source)->Find("FileDataType")->Text(), "Gorvath_logofile");
}

TEST_F(StoreTest, StaleAndInventedHandlesAreRefused) {
    uint32_t released = store.New();
    ASSERT_EQ(store.Release(released), 0u);
    uint32_t live = store.New();
    ASSERT_NE(live, released) << "handles are never reused";
    ASSERT_TRUE(store.Set(live, "k", "v", 1));
    // The refused values are zero, a handle whose record is gone, one that has not been given out
    // yet, and the largest value.
    const uint32_t refused[] = {0, released, live + 1, 0xFFFFFFFF};
    for (uint32_t h : refused) {
        SCOPED_TRACE(h);
        // RawForm has to leave the size alone when it refuses, so an arbitrary 77 is put in to
        // make a write visible.
        size_t size = 77;
        EXPECT_EQ(store.Find(h), nullptr);
        EXPECT_EQ(store.AddRef(h), 0u);
        EXPECT_EQ(store.Release(h), 0u);
        EXPECT_FALSE(store.Set(h, "k", "v", 1));
        EXPECT_EQ(store.NewCopy(h), 0u);
        EXPECT_EQ(store.RawForm(h, size), nullptr);
        EXPECT_EQ(size, 77u);
    }
    // After all the refused calls just the live record is left, with its value intact. No call
    // made a record or released this one by mistake.
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_STREQ(store.Find(live)->Find("k")->Text(), "v");
}

TEST_F(StoreTest, RecordFromRawFormAndItsRawFormFollowChanges) {
    // The expected bytes are built by RawBytes and not by the store, so reading and writing are
    // both held against an outside form.
    std::vector<uint8_t> raw = RawBytes().Entry("FileDataType", "Gorvath_vehfile").Bytes();
    uint32_t h = store.NewFromRaw(raw.data(), raw.size());
    ASSERT_NE(h, 0u);
    EXPECT_STREQ(store.Find(h)->Find("FILEDATATYPE")->Text(), "Gorvath_vehfile");
    size_t size = 0;
    const uint8_t* form = store.RawForm(h, size);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(form, form + size), raw);

    ASSERT_TRUE(store.Set(h, "AUTHNAME", "Tam", 3));
    // The form is fetched again after the change, with its size. The pointer from before the Set
    // is not used any more.
    form = store.RawForm(h, size);
    ASSERT_NE(form, nullptr);
    std::vector<uint8_t> expected =
        RawBytes().Entry("FileDataType", "Gorvath_vehfile").Entry("AUTHNAME", "Tam").Bytes();
    EXPECT_EQ(std::vector<uint8_t>(form, form + size), expected);

    // Without its last byte the raw form is incomplete, and NewFromRaw answers 0. Neither this nor
    // the null pointer with a size adds a record, so the count stays at 1.
    raw.pop_back();
    EXPECT_EQ(store.NewFromRaw(raw.data(), raw.size()), 0u);
    EXPECT_EQ(store.NewFromRaw(nullptr, 100), 0u);
    EXPECT_EQ(store.Count(), 1u);
}

TEST(HandleCounter, IsSpentAfterTheLastHandle) {
    // The counter starts from the handle before the last: the first Add gets 0xFFFFFFFF and the
    // next gets 0. It does not wrap round to small handles, and Next keeps answering 0.
    HandleCounter counter(0xFFFFFFFE);
    HandleTable<int> table(counter);
    EXPECT_EQ(table.Add(std::make_unique<int>(1)), 0xFFFFFFFFu);
    EXPECT_EQ(table.Add(std::make_unique<int>(2)), 0u);
    EXPECT_EQ(counter.Next(), 0u);
    // The second integer got no handle and was not kept, so the table holds just the first.
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(*table.Find(0xFFFFFFFF), 1);
    EXPECT_EQ(table.Find(0), nullptr);
}

// Handles drawn from one counter differ between tables, so a handle given to the wrong table is
// refused instead of finding an unrelated object. Remove refuses it too, and b still holds its
// entry afterwards.
TEST(HandleCounter, TablesSharingACounterNeverShareAHandle) {
    HandleCounter counter;
    HandleTable<int> a(counter);
    HandleTable<int> b(counter);
    uint32_t ha = a.Add(std::make_unique<int>(1));
    uint32_t hb = b.Add(std::make_unique<int>(2));
    EXPECT_NE(ha, hb);
    EXPECT_EQ(b.Find(ha), nullptr);
    EXPECT_EQ(a.Find(hb), nullptr);
    EXPECT_FALSE(a.Remove(hb));
    EXPECT_TRUE(b.Remove(hb));
    EXPECT_EQ(a.Add(nullptr), 0u);
}

} // namespace
