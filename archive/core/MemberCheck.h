// Checks one member's data without writing it anywhere: gzip data is inflated in memory, its
// CRC-32 and length verified, and the decoded length compared with the size the member record
// gives, in 64 bits; decoding stops as soon as the output passes that size. Data that does not
// begin with the gzip magic bytes is plain bytes, as the archive reader takes it. Free of windows.h: the data is read through an ozf::ByteSource.
#pragma once

#include "OzfFormat.h"

#include <cstddef>
#include <cstdint>

namespace ozf {

enum class MemberStatus {
    Good,
    ReadFailed,   // the data cannot be read whole
    CutShort,     // the gzip data ends before its stream does
    Corrupt,      // inflate refuses the data, or its CRC-32 or length does not match
    TrailingData, // bytes after the last gzip stream that are not another gzip stream
    SizeMismatch, // the data decodes to more or fewer bytes than the recorded size
    OutOfMemory,
};

struct MemberCheckResult {
    MemberStatus status = MemberStatus::Good;
    bool gzip = false;          // the data began with the gzip magic bytes
    uint64_t decodedLength = 0; // bytes decoded before the check ended, at most the recorded size
    char detail[96] = {};       // inflate's own message for Corrupt, else empty
};

// Checks the compressedSize bytes at dataOffset of source against recordedSize, decoding them as
// extraction does (ozf::DecodeMemberData) but keeping none of the bytes.
MemberCheckResult CheckMemberData(ozf::ByteSource& source, uint32_t dataOffset,
                                  uint32_t compressedSize, uint32_t recordedSize);

// A short English description of a status ("gzip data cut short").
const char* MemberStatusText(MemberStatus status);

} // namespace ozf
