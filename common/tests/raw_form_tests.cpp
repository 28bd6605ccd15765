// The raw form of metadata records: writing, reading back, and refusing what is cut short,
// malformed or beyond the limits.
#include "GuardedBuffer.h"
#include "MetaDataRecord.h"
#include "RawBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using exchange::kMaxMetaDataEntries;
using exchange::kMaxMetaDataKeyLength;
using exchange::kMaxMetaDataValueSize;
using exchange::kMaxRawMetaDataLength;
using exchange::MetaDataRecord;

namespace {

// A missing key and an empty value both give an empty vector; a test that must tell them apart
// needs Find or Count.
std::vector<uint8_t> ValueOf(const MetaDataRecord& record, const char* key) {
    const exchange::MetaDataEntry* e = record.Find(key);
    return e ? std::vector<uint8_t>(e->Bytes(), e->Bytes() + e->Size()) : std::vector<uint8_t>();
}

// Four kinds of value: text with its terminator in the size, text without it, bytes with zeros
// among them, and no bytes at all. The checks are EXPECT because ASSERT returns without a value,
// which a function with a result cannot do.
MetaDataRecord SampleRecord() {
    MetaDataRecord record;
    EXPECT_TRUE(record.Set("FileDataType", "Gorvath_skinfile", 17)); // with its terminator
    EXPECT_TRUE(record.Set("AUTHNAME", "Tam", 3));                   // without
    const char binary[] = {'\0', '\x01', '\xff', '\0', 'z'};
    EXPECT_TRUE(record.Set("Binary", binary, sizeof binary));
    EXPECT_TRUE(record.Set("Empty", nullptr, 0));
    return record;
}

TEST(RawForm, WriterLaysOutTheDocumentedBytes) {
    MetaDataRecord record;
    ASSERT_TRUE(record.Set("Ab", "xyz", 3));
    ASSERT_TRUE(record.Set("K", nullptr, 0));
    std::vector<uint8_t> raw;
    ASSERT_TRUE(exchange::MakeRawMetaData(record, raw));
    EXPECT_EQ(raw, RawBytes().Entry("Ab", "xyz").Entry("K", "").Bytes());
    EXPECT_EQ(raw.size(), record.RawSize());
    // The sum is the layout: 12 bytes of header, then for each entry a 4-byte key length, the key,
    // a 4-byte value length and the value, with no terminators added. Ab takes 13 bytes, K takes
    // 9, the whole 34.
    EXPECT_EQ(RawMetaDataLength(raw.data(), raw.size()), 12u + 4 + 2 + 4 + 3 + 4 + 1 + 4);
}

TEST(RawForm, RoundTripKeepsKeysOrderAndBytes) {
    MetaDataRecord record = SampleRecord();
    std::vector<uint8_t> raw;
    ASSERT_TRUE(exchange::MakeRawMetaData(record, raw));
    ASSERT_EQ(RawMetaDataLength(raw.data(), raw.size()), raw.size());

    MetaDataRecord back;
    // Parsing replaces the record's content and does not add to it, so this entry has to be gone
    // afterwards.
    ASSERT_TRUE(back.Set("Stale", "gone", 4));
    ASSERT_TRUE(exchange::ParseRawMetaData(raw.data(), raw.size(), back));
    ASSERT_EQ(back.Count(), record.Count());
    EXPECT_EQ(back.Find("Stale"), nullptr);
    for (size_t i = 0; i < record.Count(); ++i) {
        SCOPED_TRACE(record.Entry(i).key);
        EXPECT_EQ(back.Entry(i).key, record.Entry(i).key);
        EXPECT_EQ(ValueOf(back, back.Entry(i).key.c_str()),
                  ValueOf(record, record.Entry(i).key.c_str()));
        // One byte past the value is read on purpose: the record keeps a zero there that Size does
        // not count. It lets Text work on AUTHNAME, whose value was stored as three letters
        // without a terminator.
        EXPECT_EQ(back.Entry(i).Bytes()[back.Entry(i).Size()], 0) << "guard zero";
    }
    EXPECT_STREQ(back.Find("filedatatype")->Text(), "Gorvath_skinfile");
    EXPECT_STREQ(back.Find("AUTHNAME")->Text(), "Tam");
    EXPECT_EQ(back.RawSize(), raw.size());
}

// A removed entry leaves the others in their order and its bytes leave the raw form; a full
// record takes a new key once one is removed.
TEST(RawForm, RemovedEntryLeavesTheOthersInOrder) {
    MetaDataRecord record = SampleRecord();
    // Remove ignores the case of the key, so the second call, with the spelling the entry was
    // stored under, finds nothing left.
    EXPECT_TRUE(record.Remove("authname"));
    EXPECT_FALSE(record.Remove("AUTHNAME"));
    EXPECT_FALSE(record.Remove(nullptr));
    std::vector<uint8_t> raw;
    ASSERT_TRUE(exchange::MakeRawMetaData(record, raw));
    const char binary[] = {'\0', '\x01', '\xff', '\0', 'z'};
    EXPECT_EQ(raw, RawBytes()
                       .Entry("FileDataType", std::string("Gorvath_skinfile", 17))
                       .Entry("Binary", std::string(binary, sizeof binary))
                       .Entry("Empty", "")
                       .Bytes());
    EXPECT_EQ(record.RawSize(), raw.size());

    MetaDataRecord full;
    // Fills the record to its limit with k0, k1 and so on. Changes is a key none of them has, so
    // it needs a place of its own and is refused until k7 gives one up.
    for (size_t i = 0; i < kMaxMetaDataEntries; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%zu", i);
        ASSERT_TRUE(full.Set(key, "v", 1));
    }
    EXPECT_FALSE(full.Set("Changes", "x", 1));
    EXPECT_TRUE(full.Remove("k7"));
    EXPECT_TRUE(full.Set("Changes", "x", 1));
    EXPECT_EQ(full.Count(), kMaxMetaDataEntries);
}

TEST(RawForm, WriterRefusesASmallBuffer) {
    MetaDataRecord record = SampleRecord();
    // Exactly the size needed. With one byte less not a single 0xAA may be overwritten, so the
    // size has to be checked before the first write.
    std::vector<uint8_t> buffer(record.RawSize(), 0xAA);
    EXPECT_EQ(exchange::WriteRawMetaData(record, buffer.data(), buffer.size() - 1), 0u);
    EXPECT_EQ(buffer, std::vector<uint8_t>(record.RawSize(), 0xAA));
    EXPECT_EQ(exchange::WriteRawMetaData(record, nullptr, 1000), 0u);
    EXPECT_EQ(exchange::WriteRawMetaData(record, buffer.data(), buffer.size()), buffer.size());
}

TEST(RawForm, BytesAfterTheTotalAreNotPartOfIt) {
    std::vector<uint8_t> raw = RawBytes().Entry("k", "v").Bytes();
    size_t total = raw.size();
    // The length comes from the header's total, not from the size given, so a form can be read out
    // of a larger buffer.
    raw.insert(raw.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(RawMetaDataLength(raw.data(), raw.size()), total);
    MetaDataRecord record;
    ASSERT_TRUE(exchange::ParseRawMetaData(raw.data(), raw.size(), record));
    EXPECT_EQ(record.Count(), 1u);
}

struct BadCase {
    const char* label;
    std::vector<uint8_t> bytes;
};

// Each label names the rule its form is meant to break. Bytes can be given a total, a count and a
// magic to write into the header; {} leaves a field to the value worked out from the entries.
std::vector<BadCase> BadCases() {
    RawBytes two = RawBytes().Entry("Key", "value").Entry("Other", "x");
    uint32_t twoTotal = static_cast<uint32_t>(two.Bytes().size());
    std::vector<uint8_t> cutShort = two.Bytes();
    // Here the total still says 42 while 41 bytes are left; the case with twoTotal - 1 is the
    // reverse, all 42 bytes with a total of 41.
    cutShort.pop_back();
    std::vector<uint8_t> headerOnly = RawBytes().Bytes();
    headerOnly.pop_back();
    std::vector<uint8_t> padded = RawBytes().Entry("k", "v").U32(0).Bytes();
    std::string longKey(kMaxMetaDataKeyLength + 1, 'k');
    std::string bigValue(kMaxMetaDataValueSize + 1, 'v');
    RawBytes tooMany;
    // The <= adds one entry more than allowed. The numbered keys differ, so it is the count that
    // is refused and not a repeated key.
    for (size_t i = 0; i <= kMaxMetaDataEntries; ++i)
        tooMany.Entry(NumberedKey("k", i), "");
    RawBytes tooLong;
    // Each value is within its own limit, so only the total, with the last entry added below, is
    // too large.
    for (int i = 0; i < 4; ++i)
        tooLong.Entry(NumberedKey("k", i), std::string(kMaxMetaDataValueSize, 'v'));
    // Entry k takes 4 + 1 + 4 + 1 = 10 bytes, so a total of 12 + 10 + 1 is one more than is there.
    // A length of 2^32 - 1 would pass a bounds check whose sum wrapped round in 32 bits.
    return {
        {"nothing", {}},
        {"header cut short", headerOnly},
        {"last byte missing", cutShort},
        {"wrong magic", RawBytes().Entry("k", "v").Bytes({}, {}, "OMD2")},
        {"magic in lower case", RawBytes().Entry("k", "v").Bytes({}, {}, "omd1")},
        {"total below the header", RawBytes().Bytes(11)},
        {"total 0", RawBytes().Bytes(0)},
        {"total past the bytes", RawBytes().Entry("k", "v").Bytes(12 + 10 + 1)},
        {"total cuts the last entry", two.Bytes(twoTotal - 1)},
        {"bytes left inside the total", padded},
        {"count above the entries", RawBytes().Entry("k", "v").Bytes({}, 2)},
        {"count below the entries", two.Bytes({}, 1)},
        {"count 0 with an entry", RawBytes().Entry("k", "v").Bytes({}, 0)},
        {"count above the limit", tooMany.Bytes()},
        {"count of 2^32 - 1", RawBytes().Bytes({}, 0xFFFFFFFF)},
        {"empty key", RawBytes().Entry("", "v").Bytes()},
        {"key above the limit", RawBytes().Entry(longKey, "v").Bytes()},
        {"key with a zero byte", RawBytes().Entry(std::string("a\0b", 3), "v").Bytes()},
        {"key length 2^32 - 1", RawBytes().U32(0xFFFFFFFF).Text("k").U32(0).Bytes({}, 1)},
        {"key length past the total", RawBytes().U32(9).Text("key").Bytes({}, 1)},
        {"value length 2^32 - 1", RawBytes().U32(1).Text("k").U32(0xFFFFFFFF).Bytes({}, 1)},
        {"value length past the total",
         RawBytes().U32(1).Text("k").U32(4).Text("abc").Bytes({}, 1)},
        {"value length field cut", RawBytes().U32(1).Text("k").Text("ab").Bytes({}, 1)},
        {"value above the limit", RawBytes().Entry("k", bigValue).Bytes()},
        {"key repeated", RawBytes().Entry("Key", "1").Entry("Key", "2").Bytes()},
        {"key repeated in another case", RawBytes().Entry("Key", "1").Entry("kEY", "2").Bytes()},
        {"total above the limit", tooLong.Entry("last", "x").Bytes()},
    };
}

TEST(RawForm, RefusesCutShortAndMalformedForms) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.label);
        GuardedBuffer buffer(c.bytes);
        ASSERT_TRUE(buffer.IsValid());
        EXPECT_EQ(RawMetaDataLength(buffer.Data(), buffer.Size()), 0u);
        MetaDataRecord record;
        // A form may be good at the start, as with the first Key before the repeated one, and
        // still none of it may reach the record.
        ASSERT_TRUE(record.Set("Kept", "1", 1));
        EXPECT_FALSE(exchange::ParseRawMetaData(buffer.Data(), buffer.Size(), record));
        ASSERT_EQ(record.Count(), 1u) << "record unchanged";
        EXPECT_STREQ(record.Find("Kept")->Text(), "1");
    }
}

TEST(RawForm, FormsAtTheLimitsAreAccepted) {
    RawBytes many;
    for (size_t i = 0; i < kMaxMetaDataEntries; ++i)
        many.Entry(NumberedKey("k", i), "");
    RawBytes longest;
    for (int i = 0; i < 3; ++i)
        longest.Entry(NumberedKey("k", i), std::string(kMaxMetaDataValueSize, 'v'));
    // The header and three entries, each with 8 bytes of lengths and a 2-character key. The last
    // value fills what remains after its own 8 bytes of lengths and 4-character key, which brings
    // the form exactly to the limit.
    size_t used = 12 + 3 * (8 + 2 + kMaxMetaDataValueSize);
    longest.Entry("last", std::string(kMaxRawMetaDataLength - used - 8 - 4, 'w'));
    const BadCase cases[] = {
        {"entries at the limit", many.Bytes()},
        {"key at the limit", RawBytes().Entry(std::string(kMaxMetaDataKeyLength, 'k'), "").Bytes()},
        {"value at the limit",
         RawBytes().Entry("k", std::string(kMaxMetaDataValueSize, 'v')).Bytes()},
        {"total at the limit", longest.Bytes()},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RawMetaDataLength(c.bytes.data(), c.bytes.size()), c.bytes.size());
        MetaDataRecord record;
        EXPECT_TRUE(exchange::ParseRawMetaData(c.bytes.data(), c.bytes.size(), record));
        EXPECT_EQ(record.RawSize(), c.bytes.size());
    }
}

TEST(RawForm, EveryCutOfAValidFormIsRefusedWithoutReadingPastIt) {
    std::vector<uint8_t> raw;
    ASSERT_TRUE(exchange::MakeRawMetaData(SampleRecord(), raw));
    // The cuts run from no bytes at all to one too few, so they fall in the header, in lengths, in
    // keys and in values.
    for (size_t n = 0; n < raw.size(); ++n) {
        SCOPED_TRACE(n);
        GuardedBuffer prefix(raw.data(), n);
        ASSERT_TRUE(prefix.IsValid());
        EXPECT_EQ(RawMetaDataLength(prefix.Data(), n), 0u);
        MetaDataRecord record;
        EXPECT_FALSE(exchange::ParseRawMetaData(prefix.Data(), n, record));
    }
    GuardedBuffer whole(raw);
    EXPECT_EQ(RawMetaDataLength(whole.Data(), whole.Size()), raw.size());
}

TEST(RawForm, DeclaredLengthReadsTheHeaderOnly) {
    std::vector<uint8_t> raw = RawBytes().Entry("k", "v").Bytes();
    EXPECT_EQ(exchange::RawMetaDataDeclaredLength(raw.data()), raw.size());
    // The function gets no size, so its caller must have at least these 8 bytes, which hold the
    // magic and the total. The count after them is not read.
    GuardedBuffer header(raw.data(), 8);
    EXPECT_EQ(exchange::RawMetaDataDeclaredLength(header.Data()), raw.size());
    // Magic and total are all that can be judged from the header's start: the total must lie
    // between the header's 12 bytes and the limit.
    const BadCase refused[] = {
        {"wrong magic", RawBytes().Bytes({}, {}, "XMD1")},
        {"total below the header", RawBytes().Bytes(11)},
        {"total above the limit", RawBytes().Bytes(kMaxRawMetaDataLength + 1)},
    };
    for (const BadCase& c : refused) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(exchange::RawMetaDataDeclaredLength(c.bytes.data()), 0u);
    }
    EXPECT_EQ(exchange::RawMetaDataDeclaredLength(nullptr), 0u);
    EXPECT_EQ(RawMetaDataLength(nullptr, 100), 0u);
}

} // namespace
