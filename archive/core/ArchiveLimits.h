// How much a received archive may hold before it is refused unread: a bound on its members'
// recorded decoded lengths, added in 64 bits, and on its member count. A skin is a few
// megabytes; the defaults leave room for far more and still keep a hostile archive from filling
// a drive or the memory of the program that walks it. Free of windows.h.
#pragma once

#include <cstdint>

namespace ozf {

constexpr uint64_t kDefaultMaxArchiveBytes = 1ull << 30; // 1 GiB decoded
constexpr uint32_t kDefaultMaxArchiveMembers = 10000;

struct ArchiveLimits {
    uint64_t maxBytes = kDefaultMaxArchiveBytes;
    uint32_t maxMembers = kDefaultMaxArchiveMembers;
};

// The limits that two settings give, each a count where 0 (or a missing setting) stands for its
// default: maxMebibytes in units of 1 MiB, maxMembers in members.
ArchiveLimits LimitsFromSettings(uint32_t maxMebibytes, uint32_t maxMembers);

enum class ArchiveSize {
    Within,
    TooManyMembers, // more members than the limit
    TooLarge,       // the recorded lengths add up to more than the limit
};

// Adds up an archive's members as they are read and says whether the archive stays within its
// limits.
class ArchiveTally {
public:
    explicit ArchiveTally(const ArchiveLimits& limits) : m_limits(limits) {}

    // One member that records recordedLength decoded bytes. False once the archive has passed
    // a limit (and for every member after).
    bool Add(uint32_t recordedLength);
    ArchiveSize Size() const;
    uint64_t Members() const { return m_members; }
    uint64_t RecordedBytes() const { return m_bytes; }

private:
    ArchiveLimits m_limits;
    uint64_t m_members = 0;
    uint64_t m_bytes = 0;
};

} // namespace ozf
