// The record walk over archives built byte by byte.
#include "OzfBytes.h"
#include "OzfFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds copies of the name and the record, so the tests can examine them after the walk and its
// source are gone.
struct Found {
    std::string name;
    ozf::MemberRecord record;
};

// Keeps what the walk reports, in order of arrival. Members seen before an error stay in the list,
// which lets the tests check how far a failing walk came.
class RecordingSink final : public ozf::CatalogueSink {
public:
    bool AddMember(const ozf::MemberRecord& m, const char* name) override {
        members.push_back({name, m});
        return true;
    }
    void SetFormatVersion(uint32_t v) override { version = v; }
    // A later call overwrites the earlier value, so an archive with two trailers would leave the
    // position reported last.
    void SetTrailerPosition(uint32_t p) override { trailer = p; }

    std::vector<Found> members;
    uint32_t version = 0;
    uint32_t trailer = 0;
};

// The source exists just for this call and reads from the caller's vector. The offset is where the
// archive's header is expected, 0 unless the archive sits inside a larger file.
OZF_ERROR Walk(const std::vector<uint8_t>& bytes, RecordingSink& sink, uint32_t offset = 0) {
    ozf::MemoryByteSource source(bytes.data(), bytes.size());
    return ozf::WalkCatalogue(source, offset, sink);
}

struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    OZF_ERROR expected;
    // Members reported before the walk ended, which can be more than 0 even when an error is
    // expected.
    size_t members;
};

// Leaves out the trailer so that each case can add its own. The matching one is Trailer(2, 6): two
// members with decoded sizes 4 and 2.
OzfBytes TwoMembers() {
    return OzfBytes().Header().Member("a.txt", "AAAA", 4).Member("b.txt", "BB", 2);
}

// A record's length counts its own 4 length bytes and 1 type byte, so 5 is the least possible. The
// unknown record of 8 bytes is those 5 and "xyz", and is stepped over. The full sizes are 9 for a
// header, 21 for a trailer and 25 plus the name and its zero for a member.
std::vector<Case> Cases() {
    // The last two trailer fields are found from the record's end: the long trailer has 25 bytes,
    // with four extra ones before its repeated length, and passes. The repeated length must match
    // the record, while the final archive length does not have to, as the 99 there shows.
    std::vector<Case> cases = {
        {"empty file", {}, OZF_ERROR_NONE, 0},
        {"header only", OzfBytes().Header().Bytes(), OZF_ERROR_BAD_FORMAT, 0},
        {"header and trailer", OzfBytes().Header().Trailer(0, 0).Bytes(), OZF_ERROR_NONE, 0},
        {"two members", TwoMembers().Trailer(2, 6).Bytes(), OZF_ERROR_NONE, 2},
        {"no header", OzfBytes().Member("a", "x", 1).Trailer(1, 1).Bytes(), OZF_ERROR_NONE, 1},
        {"count too small", TwoMembers().Trailer(1, 6).Bytes(), OZF_ERROR_BAD_FORMAT, 2},
        {"count too large", TwoMembers().Trailer(3, 6).Bytes(), OZF_ERROR_BAD_FORMAT, 2},
        {"total not checked", TwoMembers().Trailer(2, 999).Bytes(), OZF_ERROR_NONE, 2},
        {"long trailer",
         TwoMembers().U32(25).U8(3).U32(2).U32(6).U32(0xDEADBEEF).U32(25).U32(99).Bytes(),
         OZF_ERROR_NONE, 2},
        {"trailer length differs from record",
         TwoMembers().U32(21).U8(3).U32(2).U32(6).U32(25).U32(0).Bytes(), OZF_ERROR_BAD_FORMAT, 2},
        {"trailer shorter than its fields",
         TwoMembers().U32(17).U8(3).U32(2).U32(6).U32(17).Bytes(), OZF_ERROR_BAD_FORMAT, 2},
        {"unknown record between members",
         OzfBytes()
             .Header()
             .Member("a", "1", 1)
             .U32(8)
             .U8(7)
             .Text("xyz")
             .Member("b", "2", 1)
             .Trailer(2, 2)
             .Bytes(),
         OZF_ERROR_NONE, 2},
        {"second header", OzfBytes().Header().Member("a", "1", 1).Header().Trailer(1, 1).Bytes(),
         OZF_ERROR_BAD_FORMAT, 1},
        {"header first then header", OzfBytes().Header().Header().Trailer(0, 0).Bytes(),
         OZF_ERROR_BAD_FORMAT, 0},
        {"type 0", OzfBytes().Header().U32(5).U8(0).Trailer(0, 0).Bytes(), OZF_ERROR_BAD_FORMAT, 0},
        {"record length below 5", OzfBytes().Header().U32(4).U8(7).Bytes(), OZF_ERROR_BAD_FORMAT,
         0},
        {"header shorter than 9", OzfBytes().U32(5).U8(1).Trailer(0, 0).Bytes(),
         OZF_ERROR_BAD_FORMAT, 0},
        {"longer header stepped over",
         OzfBytes().U32(12).U8(1).U32(1).Text("xyz").Trailer(0, 0).Bytes(), OZF_ERROR_NONE, 0},
        {"member data past the end",
         OzfBytes()
             .Header()
             .U32(27)
             .U8(2)
             .U32(1000)
             .U32(1)
             .U32(0)
             .U32(0)
             .U32(0)
             .Text("a")
             .U8(0)
             .Text("short")
             .Bytes(),
         OZF_ERROR_BAD_FORMAT, 1},
        {"member record of 25 bytes (no name)",
         OzfBytes().Header().U32(25).U8(2).U32(0).U32(0).U32(0).U32(0).U32(0).Trailer(1, 0).Bytes(),
         OZF_ERROR_BAD_FORMAT, 0},
        {"member record shorter than its fields",
         OzfBytes().Header().U32(10).U8(2).Text("abcde").Trailer(1, 0).Bytes(),
         OZF_ERROR_BAD_FORMAT, 0},
        {"name without zero",
         OzfBytes()
             .Header()
             .U32(28)
             .U8(2)
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .Text("abc")
             .Trailer(1, 0)
             .Bytes(),
         OZF_ERROR_BAD_FORMAT, 0},
        {"member claims gigabytes of name",
         OzfBytes()
             .Header()
             .U32(0xFFFFFFF0u)
             .U8(2)
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .Text("a")
             .Bytes(),
         OZF_ERROR_READ, 0},
        {"unknown record claims gigabytes", OzfBytes().Header().U32(0xFFFFFFF0u).U8(9).Bytes(),
         OZF_ERROR_BAD_FORMAT, 0},
        {"records after the trailer, trailer again",
         OzfBytes()
             .Header()
             .Member("a", "1", 1)
             .Trailer(1, 1)
             .Member("b", "2", 1)
             .Trailer(2, 2)
             .Bytes(),
         OZF_ERROR_NONE, 2},
        {"records after the trailer, no trailer",
         OzfBytes().Header().Member("a", "1", 1).Trailer(1, 1).Member("b", "2", 1).Bytes(),
         OZF_ERROR_BAD_FORMAT, 2},
        {"member fields cut short", OzfBytes().Header().U32(30).U8(2).U32(1).U32(2).Bytes(),
         OZF_ERROR_READ, 0},
        {"trailer fields cut short", TwoMembers().U32(21).U8(3).U32(2).U32(6).Bytes(),
         OZF_ERROR_READ, 2},
        {"head cut short after trailer", TwoMembers().Trailer(2, 6).U8(1).U8(2).Bytes(),
         OZF_ERROR_NONE, 2},
        {"head cut short after member", TwoMembers().U8(1).Bytes(), OZF_ERROR_BAD_FORMAT, 2},
    };
    // Some rows depend on what came last. Fewer than 5 stray bytes end the walk quietly after a
    // trailer but are a format error after a member. Fields cut short give OZF_ERROR_READ, while
    // member data cut short gives OZF_ERROR_BAD_FORMAT with the member still listed.
    return cases;
}

TEST(WalkCatalogue, TableOfArchives) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.label);
        // A new sink for each case, since members would otherwise pile up from row to row.
        RecordingSink sink;
        EXPECT_EQ(Walk(c.bytes, sink), c.expected);
        EXPECT_EQ(sink.members.size(), c.members);
    }
}

TEST(WalkCatalogue, MemberFieldsAndPositions) {
    OzfBytes b;
    b.Header(7).Member("sub\\a.bmp", "0123456789", 40, 0x11223344, 0x01D00000, 0x21);
    // The size so far is where the next record will start: 9 for the header, 35 for the first
    // record and 10 for its data make 54.
    uint32_t secondRecord = static_cast<uint32_t>(b.Size());
    b.Member("B.txt", "", 0);
    // The second record adds 31 bytes and no data, so the trailer starts at 85.
    uint32_t trailer = static_cast<uint32_t>(b.Size());
    b.Trailer(2, 40);

    RecordingSink sink;
    ASSERT_EQ(Walk(b.Bytes(), sink), OZF_ERROR_NONE);
    EXPECT_EQ(sink.version, 7u);
    EXPECT_EQ(sink.trailer, trailer);
    ASSERT_EQ(sink.members.size(), 2u);
    const ozf::MemberRecord& a = sink.members[0].record;
    EXPECT_EQ(sink.members[0].name, "sub\\a.bmp");
    EXPECT_EQ(a.recordOffset, 9u);
    EXPECT_EQ(a.recordLength, 25u + 9u + 1u);
    // The data follows its record directly: 9 + 35 gives 44, and the next record begins 10 bytes
    // later.
    EXPECT_EQ(a.dataOffset, 9u + 35u);
    EXPECT_EQ(a.compressedSize, 10u);
    EXPECT_EQ(a.uncompressedSize, 40u);
    EXPECT_EQ(a.timeLow, 0x11223344u);
    EXPECT_EQ(a.timeHigh, 0x01D00000u);
    EXPECT_EQ(a.attributes, 0x21u);
    EXPECT_EQ(sink.members[1].record.recordOffset, secondRecord);
}

TEST(WalkCatalogue, ArchiveAtTheEndOfALargerFile) {
    std::vector<uint8_t> file(1000, 0xCC); // an executable's bytes, say
    OzfBytes archive;
    archive.Header();
    for (int i = 0; i < 5; ++i)
        archive.Member(std::string(1, static_cast<char>('a' + i)), "data", 10 + i);
    // The decoded sizes run from 10 to 14, which add up to 60.
    archive.Trailer(5, 60);
    file.insert(file.end(), archive.Bytes().begin(), archive.Bytes().end());

    const uint8_t* end = file.data() + file.size();
    // The last four bytes of the file give the archive's length: 9 for the header, five members of
    // 31 bytes with their data and 21 for the trailer make 185. An archive at the end of a program
    // can be found from this alone.
    uint32_t length = GetU32(end - 4);
    EXPECT_EQ(length, archive.Size());
    EXPECT_EQ(GetU32(end - 8), 21u);
    EXPECT_EQ(GetU32(end - 12), 60u);
    EXPECT_EQ(GetU32(end - 16), 5u);
    // The file has 1185 bytes, and 1185 - 185 gives the 1000 bytes that stand before the archive.
    uint32_t offset = ozf::HeaderOffsetFromEnd(file.size(), length);
    EXPECT_EQ(offset, 1000u);

    RecordingSink sink;
    ASSERT_EQ(Walk(file, sink, offset), OZF_ERROR_NONE);
    ASSERT_EQ(sink.members.size(), 5u);
    EXPECT_EQ(sink.members[0].record.recordOffset, 1009u); // absolute, not relative
    EXPECT_EQ(sink.trailer, file.size() - 21);
}

TEST(WalkCatalogue, NothingBehindTheHeaderOffsetIsAnEmptyArchive) {
    std::vector<uint8_t> file(64, 0xAB);
    RecordingSink sink;
    // The offset equals the file's size, so none of the 0xAB bytes is read as a record and the
    // result is the same as for an empty file.
    EXPECT_EQ(Walk(file, sink, 64), OZF_ERROR_NONE);
    EXPECT_TRUE(sink.members.empty());
}

TEST(HeaderOffsetFromEnd, OnlyWhenTheFileIsLonger) {
    EXPECT_EQ(ozf::HeaderOffsetFromEnd(100, 30), 70u);
    EXPECT_EQ(ozf::HeaderOffsetFromEnd(30, 30), 0u);
    // A length greater than the file gives 0. Plain 32-bit subtraction would wrap around to 31
    // instead.
    EXPECT_EQ(ozf::HeaderOffsetFromEnd(30, 0xFFFFFFFFu), 0u);
}

// Every prefix of a valid archive fails cleanly or reads as valid; none crashes.
TEST(WalkCatalogue, TruncatedPrefixesFailCleanly) {
    std::vector<uint8_t> full = TwoMembers().Trailer(2, 6).Bytes();
    // Stops one byte short of the full archive, so the trailer is incomplete or absent in each
    // prefix.
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<long>(n));
        RecordingSink sink;
        OZF_ERROR e = Walk(prefix, sink);
        // A record head takes 5 bytes. With fewer the walk finds no record at all and treats the
        // input as empty, while 9 bytes hold a header without a trailer and must fail.
        bool noRecord = n < 5;
        if (noRecord)
            EXPECT_EQ(e, OZF_ERROR_NONE);
        else
            EXPECT_TRUE(e == OZF_ERROR_BAD_FORMAT || e == OZF_ERROR_READ) << e;
    }
}

TEST(Encode, RecordsMatchTheLayout) {
    uint8_t header[ozf::kHeaderSize];
    ozf::EncodeHeader(header);
    EXPECT_EQ(std::vector<uint8_t>(header, header + 9), OzfBytes().Header().Bytes());

    ozf::MemberRecord m;
    m.compressedSize = 3;
    m.uncompressedSize = 9;
    m.timeLow = 5;
    m.timeHigh = 6;
    m.attributes = 0x20;
    uint8_t head[ozf::kMemberFixedSize];
    // The last argument is the length of the name "x" without its zero, so the record length
    // becomes 25 + 1 + 1 = 27.
    ozf::EncodeMemberHead(head, m, 1);
    // OzfBytes builds the same record independently. Just its first 25 bytes are compared, because
    // the encoder does not write the name, the zero or the data.
    std::vector<uint8_t> expected = OzfBytes().Member("x", "abc", 9, 5, 6, 0x20).Bytes();
    EXPECT_EQ(std::vector<uint8_t>(head, head + 25),
              std::vector<uint8_t>(expected.begin(), expected.begin() + 25));

    uint8_t trailer[ozf::kTrailerSize];
    // The arguments are count, total and archive length. The encoder adds the record's own length
    // of 21 twice, at the front and before the archive length.
    ozf::EncodeTrailer(trailer, 2, 6, 30);
    EXPECT_EQ(std::vector<uint8_t>(trailer, trailer + 21),
              OzfBytes().U32(21).U8(3).U32(2).U32(6).U32(21).U32(30).Bytes());
}

} // namespace
