// Member data written and read straight to and from the archive's bytes: the writer's output is
// the gzip file writer's, byte for byte, and the reader decodes exactly the member's bytes as
// the gzip file reader decodes a file of them.
#include "OzfMemberData.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concatenate(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Flip(Bytes b, size_t at) {
    b[at] ^= 0x10;
    return b;
}

Bytes Cut(const Bytes& b, size_t keep) {
    return Bytes(b.begin(), b.begin() + static_cast<long>(keep));
}

// Keeps what it is given; refuses everything after its first limit bytes.
class CollectingSink final : public ozf::ByteSink {
public:
    explicit CollectingSink(size_t limit = SIZE_MAX) : m_limit(limit) {}
    bool Write(const void* data, uint32_t n) override {
        if (bytes.size() + n > m_limit)
            return false;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
        writes.push_back(n);
        return true;
    }
    Bytes bytes;
    std::vector<uint32_t> writes; // the size of each write, in order

private:
    size_t m_limit;
};

// All of data decoded as a member recorded to decode to recorded bytes.
ozf::DecodeResult DecodeAll(const Bytes& data, uint64_t recorded, CollectingSink& sink) {
    ozf::MemoryByteSource source(data.data(), data.size());
    return ozf::DecodeMemberData(source, static_cast<uint32_t>(data.size()), recorded, sink);
}

// Gives the bytes of memory, then fails every read once failAt bytes have been given.
class FailingSource final : public ozf::ByteSource {
public:
    FailingSource(const Bytes& bytes, size_t failAt) : m_bytes(bytes), m_failAt(failAt) {}
    bool IsOpen() const override { return true; }
    bool Seek(uint64_t position) override {
        m_at = position;
        return true;
    }
    bool Read(void* buf, uint32_t n, uint32_t* got) override {
        *got = 0;
        if (m_at >= m_failAt)
            return false;
        uint64_t left = (m_failAt < m_bytes.size() ? m_failAt : m_bytes.size()) - m_at;
        uint32_t take = left < n ? static_cast<uint32_t>(left) : n;
        std::memcpy(buf, m_bytes.data() + m_at, take);
        m_at += take;
        *got = take;
        return true;
    }
    bool Size(uint64_t* size) override {
        *size = m_bytes.size();
        return true;
    }

private:
    const Bytes& m_bytes;
    size_t m_failAt;
    uint64_t m_at = 0;
};

const Bytes kText = MixedBytes(150000, 5); // more than two input chunks and output buffers
const Bytes kOther = MixedBytes(3000, 6);
const uint64_t kLongest = kText.size() + kOther.size();

struct DecodeCase {
    const char* label;
    Bytes data; // the member's bytes
    ozf::DecodeStatus status;
    Bytes decoded; // what the sink holds afterwards; checked when the status is Done
    bool gzip;
    uint32_t passedOver;
};

std::vector<DecodeCase> DecodeCases() {
    const Bytes gz = GzipFileBytes(kText);
    const Bytes other = GzipFileBytes(kOther);
    const Bytes empty = GzipFileBytes({});
    using S = ozf::DecodeStatus;
    return {
        {"one stream", gz, S::Done, kText, true, 0},
        {"the stream of an empty file", empty, S::Done, {}, true, 0},
        {"two streams one after the other", Concatenate(gz, other), S::Done,
         Concatenate(kText, kOther), true, 0},
        {"bytes after the stream are passed over", Concatenate(gz, Bytes{'j', 'u', 'n', 'k'}),
         S::Done, kText, true, 4},
        {"one magic byte after the stream", Concatenate(gz, Bytes{0x1f}), S::Done, kText, true, 1},
        {"no bytes at all", {}, S::Done, {}, false, 0},
        {"one byte", {0x1f}, S::Done, {0x1f}, false, 0},
        {"plain bytes", {'p', 'l', 'a', 'i', 'n'}, S::Done, {'p', 'l', 'a', 'i', 'n'}, false, 0},
        {"magic flipped: the whole data as it is", Flip(gz, 1), S::Done, Flip(gz, 1), false, 0},
        {"cut in the deflate data", Cut(gz, gz.size() / 2), S::CutShort, {}, true, 0},
        {"cut before the CRC-32", Cut(gz, gz.size() - 8), S::CutShort, {}, true, 0},
        {"cut in the length", Cut(gz, gz.size() - 2), S::CutShort, {}, true, 0},
        {"byte in the middle flipped", Flip(gz, gz.size() / 2), S::Corrupt, {}, true, 0},
        {"byte of the CRC-32 flipped", Flip(gz, gz.size() - 7), S::Corrupt, {}, true, 0},
        {"byte of the length flipped", Flip(gz, gz.size() - 1), S::Corrupt, {}, true, 0},
        {"second stream cut short", Concatenate(gz, Cut(other, 12)), S::CutShort, {}, true, 0},
        {"second stream's CRC-32 flipped", Concatenate(gz, Flip(other, other.size() - 7)),
         S::Corrupt, {}, true, 0},
    };
}

TEST(DecodeMemberData, DecodesAsTheGzipReaderWithinTheMembersBytes) {
    const Bytes prefix(41, 0xEE);
    // A whole gzip stream right behind the member must never be read as part of it.
    const Bytes behind = GzipFileBytes(kOther);
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.label);
        Bytes file = Concatenate(Concatenate(prefix, c.data), behind);
        ozf::MemoryByteSource source(file.data(), file.size());
        ASSERT_TRUE(source.Seek(prefix.size()));
        CollectingSink sink;
        // A failing case may not stop for its length: it records more than any case decodes.
        uint64_t recorded = c.status == ozf::DecodeStatus::Done ? c.decoded.size() : kLongest;
        ozf::DecodeResult r =
            ozf::DecodeMemberData(source, static_cast<uint32_t>(c.data.size()), recorded, sink);
        EXPECT_EQ(r.status, c.status) << r.detail;
        EXPECT_EQ(r.gzip, c.gzip);
        EXPECT_EQ(r.decodedLength, sink.bytes.size());
        if (c.status == ozf::DecodeStatus::Done) {
            EXPECT_EQ(sink.bytes, c.decoded);
            EXPECT_EQ(r.passedOver, c.passedOver);
        }
        if (c.status == ozf::DecodeStatus::Corrupt) {
            EXPECT_NE(r.detail[0], '\0');
        }
    }
}

TEST(DecodeMemberData, ReadAndWriteFailuresStopIt) {
    const Bytes gz = GzipFileBytes(kText);
    struct Case {
        const char* label;
        size_t failAt;    // bytes the source gives before its reads fail
        uint32_t size;    // the member's recorded size
        size_t sinkLimit; // bytes the sink takes
        ozf::DecodeStatus status;
    };
    const Case cases[] = {
        {"source fails in the middle", gz.size() / 2, static_cast<uint32_t>(gz.size()), SIZE_MAX,
         ozf::DecodeStatus::ReadFailed},
        {"source ends before the member", SIZE_MAX, static_cast<uint32_t>(gz.size() + 10),
         SIZE_MAX, ozf::DecodeStatus::ReadFailed},
        {"plain data cannot be read", 0, 5, SIZE_MAX, ozf::DecodeStatus::ReadFailed},
        {"sink full", SIZE_MAX, static_cast<uint32_t>(gz.size()), 70000,
         ozf::DecodeStatus::WriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FailingSource source(gz, c.failAt);
        CollectingSink sink(c.sinkLimit);
        EXPECT_EQ(ozf::DecodeMemberData(source, c.size, kText.size(), sink).status, c.status);
    }
}

// The recorded length bounds what a member may decode to: more stops the decoding at once, with
// no byte past the recorded length handed on, and fewer fails once the data has ended.
TEST(DecodeMemberData, DecodesToExactlyTheRecordedLength) {
    const Bytes gz = GzipFileBytes(kText);
    const Bytes twice = Concatenate(gz, GzipFileBytes(kText));
    const Bytes plain = {'p', 'l', 'a', 'i', 'n'};
    // Zeros pack about a thousand to one: 16 MiB in a few kilobytes.
    const Bytes bomb = GzipFileBytes(Bytes(16u << 20, 0));
    using S = ozf::DecodeStatus;
    const struct {
        const char* label;
        const Bytes& data;
        uint64_t recorded;
        S status;
        uint64_t mostHandedOn; // bytes the sink may hold afterwards
    } cases[] = {
        {"exactly as recorded", gz, kText.size(), S::Done, kText.size()},
        {"one byte more than recorded", gz, kText.size() - 1, S::TooLong, kText.size() - 1},
        {"one byte fewer than recorded", gz, kText.size() + 1, S::TooShort, kText.size()},
        {"recorded as nothing", gz, 0, S::TooLong, 0},
        {"a second stream past the recorded length", twice, kText.size(), S::TooLong,
         kText.size()},
        {"a bomb that records 100 bytes", bomb, 100, S::TooLong, 100},
        {"plain bytes longer than recorded", plain, 4, S::TooLong, 4},
        {"plain bytes shorter than recorded", plain, 6, S::TooShort, 5},
        {"plain bytes as recorded", plain, 5, S::Done, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CollectingSink sink;
        ozf::DecodeResult r = DecodeAll(c.data, c.recorded, sink);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.decodedLength, sink.bytes.size());
        EXPECT_LE(sink.bytes.size(), c.mostHandedOn);
        EXPECT_LE(sink.bytes.size(), c.recorded);
    }
}

// The sink gets whole output buffers but for the last, however the data falls into read chunks
// and streams: every write the file system sees is as large as it can be.
TEST(DecodeMemberData, HandsTheSinkWholeBuffers) {
    const Bytes text = MixedBytes(400000, 5);
    const Bytes gz = GzipFileBytes(text);
    const struct {
        const char* label;
        Bytes data;
        Bytes decoded;
    } cases[] = {
        {"one stream of several read chunks", gz, text},
        {"two streams", Concatenate(gz, gz), Concatenate(text, text)},
    };
    ASSERT_GT(gz.size(), 2u * ozf::kDecodeChunk);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CollectingSink sink;
        ASSERT_EQ(DecodeAll(c.data, c.decoded.size(), sink).status, ozf::DecodeStatus::Done);
        EXPECT_EQ(sink.bytes, c.decoded);
        ASSERT_EQ(sink.writes.size(),
                  (c.decoded.size() + ozf::kDecodeChunk - 1) / ozf::kDecodeChunk);
        for (size_t i = 0; i + 1 < sink.writes.size(); ++i)
            EXPECT_EQ(sink.writes[i], ozf::kDecodeChunk) << "write " << i;
    }
}

TEST(EncodeMemberData, WritesWhatTheGzipFileWriterWrites) {
    Bytes runs(300000);
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i] = static_cast<uint8_t>((i / 1000) % 3);
    const struct {
        const char* label;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {'x'}},
        {"one block less one", MixedBytes(65535, 1)},
        {"one block", MixedBytes(65536, 2)},
        {"one block and one", MixedBytes(65537, 3)},
        {"several blocks", MixedBytes(400000, 4)},
        {"long runs", runs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ozf::MemoryByteSource source(c.data.data(), c.data.size());
        CollectingSink sink;
        ozf::EncodeResult r = ozf::EncodeMemberData(source, sink);
        ASSERT_EQ(r.status, ozf::EncodeStatus::Done);
        EXPECT_EQ(r.readLength, c.data.size());
        EXPECT_EQ(r.writtenLength, sink.bytes.size());
        EXPECT_EQ(sink.bytes, GzipFileBytes(c.data));

        CollectingSink decoded;
        ASSERT_EQ(DecodeAll(sink.bytes, c.data.size(), decoded).status, ozf::DecodeStatus::Done);
        EXPECT_EQ(decoded.bytes, c.data);
    }
}

TEST(EncodeMemberData, ReadAndWriteFailuresStopIt) {
    const Bytes data = MixedBytes(200000, 7);
    {
        FailingSource source(data, 100000);
        CollectingSink sink;
        EXPECT_EQ(ozf::EncodeMemberData(source, sink).status, ozf::EncodeStatus::ReadFailed);
    }
    {
        FailingSource source(data, SIZE_MAX);
        CollectingSink sink(1000);
        EXPECT_EQ(ozf::EncodeMemberData(source, sink).status, ozf::EncodeStatus::WriteFailed);
    }
}

} // namespace
