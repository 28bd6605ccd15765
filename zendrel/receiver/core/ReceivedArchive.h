// What a received archive may hold, checked member by member from its catalogue before anything
// is written: no more members and recorded bytes than the limits allow, and only plain files that
// its kind takes (KindTakesFileName), none in a folder. Free of windows.h.
#pragma once

#include "ArchiveLimits.h"
#include "FileKindTable.h"

#include <cstddef>
#include <cstdint>

enum class ReceivedFault {
    None,
    TooManyMembers, // more members than the limit
    TooLarge,       // the recorded lengths add up to more than the limit
    InAFolder,      // a member in a folder (or one that would leave the kind's folder)
    NotOfTheKind,   // a member the kind does not take (KindTakesFileName), or a device name
};

class ReceivedArchiveCheck {
public:
    ReceivedArchiveCheck(const FileKindRow& kind, const ozf::ArchiveLimits& limits)
        : m_kind(kind), m_limits(limits), m_tally(limits) {}

    // One member, in catalogue order. False at the first fault, which stays the check's.
    bool Add(const char* storedName, uint32_t recordedLength);
    ReceivedFault Fault() const { return m_fault; }
    const char* Member() const { return m_member; } // the member at fault, cut to fit

    // The message that refuses the archive, naming the fault and the member; empty for None.
    void Describe(char* out, size_t cap) const;

private:
    const FileKindRow& m_kind;
    ozf::ArchiveLimits m_limits;
    ozf::ArchiveTally m_tally;
    ReceivedFault m_fault = ReceivedFault::None;
    char m_member[260] = {};
};
