// The archive's record layout and the validating walk over its records. Free of windows.h: the
// walk reads through ByteSource, so it runs on a Win32 file and, natively, on bytes in memory.
//
// An archive is a run of length-prefixed records, integers little-endian:
//   head     length:u32 type:u8            (length counts the whole record)
//   header   head(9, 1) version:u32
//   member   head(25 + name + 1, 2) compressed:u32 uncompressed:u32 time:u64 attributes:u32
//            name bytes, zero; then `compressed` bytes of gzip data
//   trailer  head(21, 3) members:u32 total:u32 trailerLength:u32 archiveLength:u32
// The last four bytes of an archive are its length, so one at the end of a larger file can be
// found from the file's end.
#pragma once

#include "LittleEndian.h"
#include "OzfTypes.h"

#include <cstddef>
#include <cstdint>

namespace ozf {

constexpr uint8_t kTypeHeader = 1;
constexpr uint8_t kTypeMember = 2;
constexpr uint8_t kTypeTrailer = 3;

constexpr uint32_t kHeadSize = 5;
constexpr uint32_t kHeaderSize = 9;
constexpr uint32_t kMemberFixedSize = 25;
constexpr uint32_t kTrailerSize = 21;
constexpr uint32_t kFormatVersion = 1;

// The fields of one member record as read from or written to a file. Positions are absolute.
struct MemberRecord {
    uint32_t recordLength = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t timeLow = 0;
    uint32_t timeHigh = 0;
    uint32_t attributes = 0;
    uint32_t recordOffset = 0;
    uint32_t dataOffset = 0;
};

// The record fields' byte order (LittleEndian.h), also reached as ozf::GetU32 and ozf::PutU32.
using ::GetU32;
using ::PutU32;

// Writes the 9-byte header record.
void EncodeHeader(uint8_t out[kHeaderSize]);

// Writes the 25 fixed bytes of a member record whose stored name has nameLength characters;
// the name and its zero follow them in the file.
void EncodeMemberHead(uint8_t out[kMemberFixedSize], const MemberRecord& member,
                      uint32_t nameLength);

// Writes the 21-byte trailer record.
void EncodeTrailer(uint8_t out[kTrailerSize], uint32_t memberCount, uint32_t totalUncompressed,
                   uint32_t archiveLength);

// Where an archive starts inside a file of fileSize bytes whose last four bytes are lastFour
// (the archive length): fileSize - lastFour when the file is longer, else 0.
uint32_t HeaderOffsetFromEnd(uint64_t fileSize, uint32_t lastFour);

// Random-access bytes of one file.
class ByteSource {
public:
    virtual bool IsOpen() const = 0;
    // Moves to an absolute position; a position past the end is allowed (reads then give 0 bytes).
    virtual bool Seek(uint64_t position) = 0;
    // Reads up to n bytes into buf and stores the count in *got. False when the read failed.
    virtual bool Read(void* buf, uint32_t n, uint32_t* got) = 0;
    // Size of the whole file in bytes; false when it cannot be learned.
    virtual bool Size(uint64_t* size) = 0;

protected:
    ~ByteSource() = default;
};

// The size of source's file and its last four bytes read as a number: the archive length when an
// archive ends the file; 0 for a file shorter than four bytes. False when either cannot be read:
// size and lastFour are then not to be used.
bool ReadSizeAndLastFour(ByteSource& source, uint64_t* size, uint32_t* lastFour);

// Receives what the walk finds, in file order.
class CatalogueSink {
public:
    // One member record; name is its stored name (zero-terminated). False when it cannot be kept
    // for want of memory.
    virtual bool AddMember(const MemberRecord& member, const char* name) = 0;
    virtual void SetFormatVersion(uint32_t version) = 0;
    virtual void SetTrailerPosition(uint32_t position) = 0;

protected:
    ~CatalogueSink() = default;
};

// Reads the records from headerOffset to the end of the file and validates them. Returns
// OZF_ERROR_NONE for a valid archive (no record at all, or a trailer last); else the first
// violation: OZF_ERROR_BAD_FORMAT, OZF_ERROR_READ, OZF_ERROR_NOT_OPEN or OZF_ERROR_OUT_OF_MEMORY.
// Members reported before a failure stay reported; a member is reported only once its record
// has been read whole. Never reads outside the record it is in, and never allocates more than
// the bytes that are left in the file.
OZF_ERROR WalkCatalogue(ByteSource& source, uint32_t headerOffset, CatalogueSink& sink);

// ByteSource over bytes in memory (tests and fuzzing).
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool IsOpen() const override { return true; }
    bool Seek(uint64_t position) override;
    bool Read(void* buf, uint32_t n, uint32_t* got) override;
    bool Size(uint64_t* size) override;

private:
    const uint8_t* m_data;
    size_t m_size;
    uint64_t m_position = 0;
};

} // namespace ozf
