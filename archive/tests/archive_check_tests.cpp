/*
 * Tests CheckArchive, its limits and its fault texts on archives put together in memory. Archive
 * builds consistent ones, while OzfBytes is used directly where a record must disagree with its
 * data or a part must be left out. Check wraps the bytes in the two sources the call takes, and
 * the tests compare the status it returns. The tables also pass the result to DescribeArchiveFault
 * and look for the member or limit in its text. The optional callback serves both to count members
 * and to stop the walk.
 */
#include "ArchiveCheck.h"

#include "OzfBytes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ozf::ArchiveCheckStatus;

namespace {

std::string Gzip(const std::string& text) {
    std::vector<unsigned char> data(text.begin(), text.end());
    std::vector<unsigned char> gz = GzipFileBytes(data);
    return std::string(gz.begin(), gz.end());
}

// An archive of the given members, each stored as the gzip data of its content.
struct Member {
    std::string name;
    std::string content;
};

std::vector<uint8_t> Archive(const std::vector<Member>& members) {
    OzfBytes bytes;
    bytes.Header();
    uint32_t total = 0;
    for (const Member& m : members) {
        bytes.Member(m.name, Gzip(m.content), static_cast<uint32_t>(m.content.size()));
        total += static_cast<uint32_t>(m.content.size());
    }
    // Has to come last, since the archive length it records is the bytes appended so far plus its
    // own 21; with no members that is 9 + 21 = 30. The total is the sum of the uncompressed sizes.
    bytes.Trailer(static_cast<uint32_t>(members.size()), total);
    return bytes.Bytes();
}

ozf::ArchiveCheckResult Check(const std::vector<uint8_t>& bytes,
                                ozf::CheckKeepGoing keepGoing = nullptr,
                                void* context = nullptr,
                                const ozf::ArchiveLimits& limits = ozf::ArchiveLimits()) {
    ozf::MemoryByteSource records(bytes.data(), bytes.size());
    ozf::MemoryByteSource data(bytes.data(), bytes.size());
    return ozf::CheckArchive(records, data, limits, keepGoing, context);
}

// Flips one byte of the gzip data of the first member (inside its deflate stream).
std::vector<uint8_t> WithFlippedMemberByte(std::vector<uint8_t> bytes, size_t fromEnd) {
    // Skips the 21 bytes of the trailer and counts back from the end of the last member's data, so
    // fromEnd starts at 1. Gzip data ends with four bytes of CRC and four of length: 1 to 4 hit
    // the length, 5 to 8 the CRC, and the 6 used below damages the CRC.
    bytes[bytes.size() - 21 - fromEnd] ^= 0xFF;
    return bytes;
}

} // namespace

TEST(ArchiveCheck, GoodArchives) {
    EXPECT_EQ(Check(Archive({{"red.bmp", std::string(5000, 'r')}})).status,
              ArchiveCheckStatus::Good);
    EXPECT_EQ(Check(Archive({{"red.bmp", "bitmap"}, {"red.txt", "text"}})).status,
              ArchiveCheckStatus::Good);
}

TEST(ArchiveCheck, Faults) {
    const std::vector<uint8_t> good =
        Archive({{"a.bmp", "first"}, {"b.bmp", std::string(900, 'b')}});
    OzfBytes sizeWrong;
    // "first" has 5 bytes but is recorded as 6. The trailer's total is 6 as well, so only the
    // decoded length can give the mismatch away.
    sizeWrong.Header().Member("a.bmp", Gzip("first"), 6).Trailer(1, 6);
    OzfBytes plainCutShort;
    // The record agrees with its data, 3 bytes and 3 bytes; only the trailer is left out. The
    // fault then lies with the archive, and no member is named.
    plainCutShort.Header().Member("a.bmp", "abc", 3);
    OzfBytes membersOnlyHeader;
    membersOnlyHeader.Header().Trailer(0, 0);
    const std::string text = "This is not an archive at all.";

    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
        ArchiveCheckStatus status;
        const char* member;
    } cases[] = {
        {"the last member's CRC is wrong", WithFlippedMemberByte(good, 6),
         ArchiveCheckStatus::BadMember, "b.bmp"},
        {"the recorded size is wrong", sizeWrong.Bytes(), ArchiveCheckStatus::BadMember, "a.bmp"},
        {"hostile member name", Archive({{"..\\evil.exe", "x"}}), ArchiveCheckStatus::HostileMember,
         "..\\evil.exe"},
        {"member with a drive", Archive({{"C:\\evil.exe", "x"}}), ArchiveCheckStatus::HostileMember,
         "C:\\evil.exe"},
        {"no trailer", plainCutShort.Bytes(), ArchiveCheckStatus::NotAnArchive, ""},
        {"only a header and trailer", membersOnlyHeader.Bytes(), ArchiveCheckStatus::NoMembers, ""},
        {"no bytes at all", {}, ArchiveCheckStatus::NoMembers, ""},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), ArchiveCheckStatus::NotAnArchive,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ozf::ArchiveCheckResult result = Check(c.bytes);
        EXPECT_EQ(result.status, c.status);
        EXPECT_STREQ(result.member, c.member);
        char fault[512];
        ozf::DescribeArchiveFault(result, fault, sizeof fault);
        EXPECT_NE(std::string(fault), "");
        // Searching for an empty string always succeeds, so the text is searched only where a
        // member is expected.
        if (c.member[0] != '\0') {
            EXPECT_NE(std::string(fault).find(c.member), std::string::npos) << fault;
        }
    }
}

// Archives that would decode to more than they may: each is refused, and where a limit is passed
// before any member data is decoded.
TEST(ArchiveCheck, BombsAreRefused) {
    // 8 MiB of zeros packs into about 8 KiB.
    const std::string zeros(8u << 20, '\0');
    OzfBytes lyingLength; // records 100 bytes, decodes to 8 MiB
    // The recorded 100 bytes are far below the limit, so the lie can show only when the data is
    // decoded. The status is therefore BadMember and not TooLarge.
    lyingLength.Header().Member("red.bmp", Gzip(zeros), 100).Trailer(1, 100);
    OzfBytes byRatio; // records what it holds: more than the limit of 4 MiB below
    byRatio.Header().Member("red.bmp", Gzip(zeros), 8u << 20).Trailer(1, 8u << 20);
    OzfBytes lyingTotal; // two members of 3 GiB each: a 32-bit sum would wrap below the limit
    // 3 GiB twice is 6442450944 bytes, above the limit of 5000 MiB, which is 5242880000. Kept in
    // 32 bits the sum would be 2147483648 and pass. Each member alone is within the limit, so only
    // the running sum can refuse them.
    lyingTotal.Header()
        .Member("a.bmp", Gzip("a"), 3u << 30)
        .Member("b.bmp", Gzip("b"), 3u << 30)
        .Trailer(2, 0);
    auto members = [](int count) {
        OzfBytes bytes;
        bytes.Header();
        std::string name = "m0.bmp";
        for (int i = 0; i < count; ++i) {
            // Gives each member a name of its own, "ma.bmp", "mb.bmp" and so on, so that only
            // their number matters. The names stay letters up to a count of 26.
            name[1] = static_cast<char>('a' + i);
            bytes.Member(name, Gzip("m"), 1);
        }
        bytes.Trailer(static_cast<uint32_t>(count), static_cast<uint32_t>(count));
        return bytes.Bytes();
    };

    const ozf::ArchiveLimits small = ozf::LimitsFromSettings(4, 10);
    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
        ozf::ArchiveLimits limits;
        ArchiveCheckStatus status;
        const char* fault;
    } cases[] = {
        {"a length that lies", lyingLength.Bytes(), ozf::ArchiveLimits(),
         ArchiveCheckStatus::BadMember, "decoded length differs"},
        {"by ratio", byRatio.Bytes(), small, ArchiveCheckStatus::TooLarge, "more than 4 MiB"},
        {"lengths past 2^32 in all", lyingTotal.Bytes(), ozf::LimitsFromSettings(5000, 0),
         ArchiveCheckStatus::TooLarge, "more than 5000 MiB"},
        {"by count", members(11), small, ArchiveCheckStatus::TooManyMembers,
         "more than 10 files"},
        {"at the limits", members(10), small, ArchiveCheckStatus::Good, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        int membersDecoded = 0;
        // Always lets the walk go on and only counts how often it is asked. It captures nothing;
        // the counter comes in through context.
        auto count = [](void* context) {
            ++*static_cast<int*>(context);
            return true;
        };
        ozf::ArchiveCheckResult result = Check(c.bytes, count, &membersDecoded, c.limits);
        EXPECT_EQ(result.status, c.status);
        char fault[512];
        ozf::DescribeArchiveFault(result, fault, sizeof fault);
        // The good case has an empty fault, which any text contains, so its wording is left open.
        EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << fault;
        if (c.status == ArchiveCheckStatus::TooManyMembers) {
            EXPECT_EQ(membersDecoded, 10); // the eleventh member stops the walk
        }
    }
}

TEST(ArchiveLimits, DefaultsAndSettings) {
    // A setting of 0 selects the default, 1 GiB or 10000 members. The last row needs the shift
    // done in 64 bits: in 32 bits 0xFFFFFFFF << 20 would shrink to 0xFFF00000.
    const struct {
        uint32_t mebibytes, members;
        uint64_t maxBytes;
        uint32_t maxMembers;
    } cases[] = {
        {0, 0, 1ull << 30, 10000},
        {1, 1, 1ull << 20, 1},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFull << 20, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        ozf::ArchiveLimits limits = ozf::LimitsFromSettings(c.mebibytes, c.members);
        EXPECT_EQ(limits.maxBytes, c.maxBytes);
        EXPECT_EQ(limits.maxMembers, c.maxMembers);
    }
}

// Every prefix of a good archive cut short is refused, never taken for good.
TEST(ArchiveCheck, EveryTruncatedPrefixIsRefused) {
    const std::vector<uint8_t> good = Archive({{"a.bmp", std::string(300, 'a')}, {"b.txt", "b"}});
    // The loop stops one byte short of the whole archive. Among the cuts is the one 21 bytes
    // before the end, where both members are complete and only the trailer is gone. Only Good is
    // ruled out, because the status depends on where the cut falls; no bytes at all give
    // NoMembers, for example.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(Check(cut).status, ArchiveCheckStatus::Good);
    }
}

TEST(ArchiveCheck, KeepGoingIsAskedBeforeEachMember) {
    const std::vector<uint8_t> good = Archive({{"a.bmp", "a"}, {"b.bmp", "b"}, {"c.bmp", "c"}});
    struct Counter {
        int calls = 0;
        int stopAt = 0;
    };
    auto keepGoing = [](void* context) {
        auto* counter = static_cast<Counter*>(context);
        // Answers false at call number stopAt. With 2, the first call gives 1 < 2 and goes on, the
        // second gives 2 < 2 and stops, so calls must end at 2. With 100 it never stops, and three
        // members mean three calls.
        return ++counter->calls < counter->stopAt;
    };
    Counter all{0, 100};
    EXPECT_EQ(Check(good, keepGoing, &all).status, ArchiveCheckStatus::Good);
    EXPECT_EQ(all.calls, 3);
    Counter second{0, 2};
    EXPECT_EQ(Check(good, keepGoing, &second).status, ArchiveCheckStatus::Stopped);
    EXPECT_EQ(second.calls, 2);
}
