// The check a downloaded archive passes before it is handed to the program registered for it:
// its catalogue reads whole, it holds at least one member and no more members or recorded bytes
// than its limits allow, every member name is a plain relative name, and every member's data
// tests good (the archive tool's member check), decoding to exactly its recorded length. Free of windows.h:
// the archive is read through two ozf::ByteSource objects, one for the records and one for the
// member data, both over the same bytes.
#pragma once

#include "ArchiveLimits.h"
#include "OzfFormat.h"

#include <cstddef>

namespace ozf {

enum class ArchiveCheckStatus {
    Good,
    NotAnArchive,  // the catalogue does not read whole
    NoMembers,     // a valid catalogue without a single member
    HostileMember, // a member name that would leave the folder it is extracted into
    BadMember,     // a member's data does not test good
    TooManyMembers, // more members than the limit allows
    TooLarge,      // the members' recorded lengths add up to more than the limit allows
    Stopped,       // keepGoing asked to stop
};

struct ArchiveCheckResult {
    ArchiveCheckStatus status = ArchiveCheckStatus::Good;
    char member[260] = {};   // the member at fault, cut to fit; empty when none
    const char* reason = ""; // a short English text for a BadMember's fault, else ""
    ozf::ArchiveLimits limits; // the limits the archive was held to
};

// Called before each member is tested; returns false to stop the check.
typedef bool (*CheckKeepGoing)(void* context);

// Checks the archive that starts at offset 0 of records and data against limits. Once the
// archive passes a limit no member data is decoded. keepGoing may be null.
ArchiveCheckResult CheckArchive(ozf::ByteSource& records, ozf::ByteSource& data,
                                const ozf::ArchiveLimits& limits, CheckKeepGoing keepGoing,
                                void* context);

} // namespace ozf

namespace ozf {

// What is wrong with a checked archive, as the end of a sentence ("it holds no files"), into out
// (capacity cap); empty for Good and Stopped.
void DescribeArchiveFault(const ArchiveCheckResult& result, char* out, size_t cap);

} // namespace ozf
