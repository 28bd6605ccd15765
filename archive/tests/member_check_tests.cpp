/*
 * Runs CheckMemberData over archives built in memory, with no file on disk. Gzip packs one fixed
 * payload, and a row of the case table makes its member data from that stream, or ignores it for
 * plain bytes. The main test sets the data between filler bytes, passes its offset, its size and
 * the recorded decoded size, and compares the status and the gzip flag with the row. The other two
 * tests cover ranges that leave the source and the count of decoded bytes.
 */
#include "MemberCheck.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

using namespace ozf;

namespace {

using Bytes = std::vector<uint8_t>;

// One gzip stream of payload, as zlib's deflate writes it with the gzip wrapper.
Bytes Gzip(const Bytes& payload) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound leaves room for the whole stream, so the single Z_FINISH call below can end with
    // Z_STREAM_END; with too little room deflate would stop early and the stream would be
    // incomplete.
    Bytes out(deflateBound(&z, static_cast<uLong>(payload.size())) + 32);
    z.next_in = const_cast<uint8_t*>(payload.data());
    z.avail_in = static_cast<uInt>(payload.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Alternates runs of 300 bytes: 0 to 299 repeat "abcde", 300 to 599 are pseudo-random, and so on.
// The fixed seed gives the same bytes on each run, and the random half keeps the stream long
// enough for the cut at 5000 bytes.
Bytes Payload(size_t size) {
    Bytes bytes(size);
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] =
            (i / 300) % 2 ? static_cast<uint8_t>(x >> 16) : static_cast<uint8_t>('a' + i % 5);
    }
    return bytes;
}

struct Case {
    const char* label;
    std::function<Bytes(const Bytes& gz)> data; // the member data, from the stream of kPayload
    uint32_t recordedSize;
    MemberStatus status;
    bool gzip;
};

constexpr size_t kPayloadSize = 200000; // several input chunks and output buffers
const Bytes kPayload = Payload(kPayloadSize);
constexpr uint32_t kSize = static_cast<uint32_t>(kPayloadSize);

// b is a copy, so the caller's stream stays whole; at must be less than its size.
Bytes Flip(Bytes b, size_t at) {
    b[at] ^= 0x10;
    return b;
}

Bytes Concatenate(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A gzip stream ends in the CRC-32 and then the length, four bytes each: size - 6 falls in the
// first, size - 2 in the second. Flipping bit 0x10 of byte 0 turns 0x1f into 0x0f, so the data no
// longer counts as gzip and its own length is compared with the recorded 200000.
const Case kCases[] = {
    {"whole stream", [](const Bytes& gz) { return gz; }, kSize, MemberStatus::Good, true},
    {"recorded size differs", [](const Bytes& gz) { return gz; }, kSize - 1,
     MemberStatus::SizeMismatch, true},
    {"recorded size larger", [](const Bytes& gz) { return gz; }, kSize + 1,
     MemberStatus::SizeMismatch, true},
    {"byte in the deflate data flipped", [](const Bytes& gz) { return Flip(gz, gz.size() / 2); },
     kSize, MemberStatus::Corrupt, true},
    {"byte of the CRC-32 flipped", [](const Bytes& gz) { return Flip(gz, gz.size() - 6); }, kSize,
     MemberStatus::Corrupt, true},
    {"byte of the length flipped", [](const Bytes& gz) { return Flip(gz, gz.size() - 2); }, kSize,
     MemberStatus::Corrupt, true},
    {"magic flipped: plain bytes of another length", [](const Bytes& gz) { return Flip(gz, 0); },
     kSize, MemberStatus::SizeMismatch, false},
    {"cut before the CRC-32", [](const Bytes& gz) { return Bytes(gz.begin(), gz.end() - 8); },
     kSize, MemberStatus::CutShort, true},
    {"cut in the middle", [](const Bytes& gz) { return Bytes(gz.begin(), gz.begin() + 5000); },
     kSize, MemberStatus::CutShort, true},
    {"two streams one after the other", [](const Bytes& gz) { return Concatenate(gz, gz); },
     2 * kSize, MemberStatus::Good, true},
    {"bytes after the stream",
     [](const Bytes& gz) {
         return Concatenate(gz, Bytes{'j', 'u', 'n', 'k'});
     },
     kSize, MemberStatus::TrailingData, true},
    {"one byte after the stream", [](const Bytes& gz) { return Concatenate(gz, Bytes{0x1f}); },
     kSize, MemberStatus::TrailingData, true},
    {"plain bytes",
     [](const Bytes&) {
         return Bytes{'p', 'l', 'a', 'i', 'n'};
     },
     5, MemberStatus::Good, false},
    {"no bytes at all", [](const Bytes&) { return Bytes{}; }, 0, MemberStatus::Good, false},
    {"one magic byte only", [](const Bytes&) { return Bytes{0x1f}; }, 1, MemberStatus::Good, false},
};

TEST(CheckMemberData, FindsEveryKindOfDamage) {
    const Bytes gz = Gzip(kPayload);
    const Bytes prefix(37, 0xEE); // the member data does not start the file
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        Bytes data = c.data(gz);
        Bytes file = Concatenate(prefix, data);
        // A check that ran past the member's size would take these bytes for the missing CRC-32 of
        // a cut stream and report Corrupt instead of CutShort.
        file.insert(file.end(), 21, 0xDD); // a trailer's worth of bytes after the data
        ozf::MemoryByteSource source(file.data(), file.size());
        MemberCheckResult r = CheckMemberData(source, static_cast<uint32_t>(prefix.size()),
                                              static_cast<uint32_t>(data.size()), c.recordedSize);
        EXPECT_EQ(r.status, c.status) << MemberStatusText(r.status) << " " << r.detail;
        EXPECT_EQ(r.gzip, c.gzip);
        if (c.status == MemberStatus::Corrupt) {
            EXPECT_NE(r.detail[0], '\0');
        }
    }
}

TEST(CheckMemberData, DataBeyondTheEndOfTheFileCannotBeRead) {
    const Bytes gz = Gzip(kPayload);
    ozf::MemoryByteSource source(gz.data(), gz.size());
    // The stream in this range is whole, yet the 100 bytes claimed after it do not exist, so the
    // status is ReadFailed and not Good.
    MemberCheckResult r = CheckMemberData(source, 0, static_cast<uint32_t>(gz.size()) + 100, kSize);
    EXPECT_EQ(r.status, MemberStatus::ReadFailed);
    MemberCheckResult past = CheckMemberData(source, static_cast<uint32_t>(gz.size()) + 1, 10, 10);
    EXPECT_EQ(past.status, MemberStatus::ReadFailed);
}

TEST(CheckMemberData, CountsTheDecodedBytes) {
    const Bytes gz = Gzip(kPayload);
    ozf::MemoryByteSource source(gz.data(), gz.size());
    MemberCheckResult whole = CheckMemberData(source, 0, static_cast<uint32_t>(gz.size()), kSize);
    EXPECT_EQ(whole.status, MemberStatus::Good);
    EXPECT_EQ(whole.decodedLength, kPayloadSize);
    // Decoding stops once the output passes the recorded size: nothing past it is counted.
    MemberCheckResult r = CheckMemberData(source, 0, static_cast<uint32_t>(gz.size()), 1);
    EXPECT_EQ(r.status, MemberStatus::SizeMismatch);
    EXPECT_LE(r.decodedLength, 1u);
}

} // namespace
