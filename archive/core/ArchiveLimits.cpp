/*
 * Turns two settings into limits and keeps a running tally that is compared with them after each
 * member.
 */
#include "ArchiveLimits.h"

namespace ozf {

ArchiveLimits LimitsFromSettings(uint32_t maxMebibytes, uint32_t maxMembers) {
    ArchiveLimits limits;
    // Widening before the shift keeps large settings whole: 4096 gives 2^32 bytes, which 32 bits
    // would lose.
    if (maxMebibytes != 0)
        limits.maxBytes = static_cast<uint64_t>(maxMebibytes) << 20;
    if (maxMembers != 0)
        limits.maxMembers = maxMembers;
    return limits;
}

bool ArchiveTally::Add(uint32_t recordedLength) {
    ++m_members;
    m_bytes += recordedLength; // 2^32 members of 2^32 bytes still fit 64 bits
    return Size() == ArchiveSize::Within;
}

ArchiveSize ArchiveTally::Size() const {
    // Both bounds are inclusive; an archive over both reports TooManyMembers.
    if (m_members > m_limits.maxMembers)
        return ArchiveSize::TooManyMembers;
    if (m_bytes > m_limits.maxBytes)
        return ArchiveSize::TooLarge;
    return ArchiveSize::Within;
}

} // namespace ozf
