/*
 * Encodes the fixed parts of the records, locates an archive that ends a larger file, and walks
 * the records while checking them. ReadSizeAndLastFour supplies what HeaderOffsetFromEnd needs,
 * and that offset can then start WalkCatalogue. The walk reads a head, hands the record to the
 * reader for its type, and relies on that reader to leave the position at the next record.
 * Findings go to the sink as they are met, so a later error does not take them back.
 */
#include "OzfFormat.h"

#include <cstring>
#include <new>

namespace ozf {

void EncodeHeader(uint8_t out[kHeaderSize]) {
    PutU32(out, kHeaderSize);
    out[4] = kTypeHeader;
    PutU32(out + 5, kFormatVersion);
}

void EncodeMemberHead(uint8_t out[kMemberFixedSize], const MemberRecord& member,
                      uint32_t nameLength) {
    // The length covers the name and its zero but not the data behind them: an 8-character name
    // gives 25 + 8 + 1 = 34.
    PutU32(out, kMemberFixedSize + nameLength + 1);
    out[4] = kTypeMember;
    PutU32(out + 5, member.compressedSize);
    PutU32(out + 9, member.uncompressedSize);
    PutU32(out + 13, member.timeLow);
    PutU32(out + 17, member.timeHigh);
    PutU32(out + 21, member.attributes);
}

void EncodeTrailer(uint8_t out[kTrailerSize], uint32_t memberCount, uint32_t totalUncompressed,
                   uint32_t archiveLength) {
    PutU32(out, kTrailerSize);
    out[4] = kTypeTrailer;
    PutU32(out + 5, memberCount);
    PutU32(out + 9, totalUncompressed);
    // The trailer's length is stored a second time here; ReadTrailer requires it to equal the one
    // in the head.
    PutU32(out + 13, kTrailerSize);
    PutU32(out + 17, archiveLength);
}

uint32_t HeaderOffsetFromEnd(uint64_t fileSize, uint32_t lastFour) {
    // A 1000-byte file ending in the number 300 gives 700. A start that does not fit 32 bits gives
    // 0, as does a length equal to or above the file size.
    if (fileSize > lastFour && fileSize - lastFour <= 0xFFFFFFFFu)
        return static_cast<uint32_t>(fileSize - lastFour);
    return 0;
}

bool ReadSizeAndLastFour(ByteSource& source, uint64_t* size, uint32_t* lastFour) {
    if (!source.IsOpen() || !source.Size(size))
        return false;
    *lastFour = 0;
    if (*size < 4)
        return true;
    uint8_t bytes[4];
    uint32_t got = 0;
    if (!source.Seek(*size - 4) || !source.Read(bytes, sizeof bytes, &got) || got != sizeof bytes)
        return false;
    *lastFour = GetU32(bytes);
    return true;
}

namespace {

// Reads the records of one file, keeping the absolute position.
class Walker {
public:
    Walker(ByteSource& source, CatalogueSink& sink) : m_source(source), m_sink(sink) {}

    OZF_ERROR Run(uint32_t headerOffset);

private:
    // Reads exactly n bytes; on failure m_error says why (not open, or a short read).
    bool ReadExact(void* buf, uint32_t n);
    bool ReadU32(uint32_t* v);
    bool SkipTo(uint64_t position);

    OZF_ERROR ReadHeader(uint32_t length);
    OZF_ERROR ReadMember(uint32_t length, uint64_t recordOffset);
    OZF_ERROR ReadTrailer(uint32_t length, uint64_t recordOffset);

    ByteSource& m_source;
    CatalogueSink& m_sink;
    // Must stay in step with the source, because record offsets, data offsets and skips are all
    // computed from it.
    uint64_t m_position = 0;
    // Set by ReadExact, ReadU32 and SkipTo when they return false; meaningful only then.
    OZF_ERROR m_error = OZF_ERROR_NONE;
    // Members whose data was also skipped successfully; the trailer's count is held against it.
    uint32_t m_members = 0;
};

bool Walker::ReadExact(void* buf, uint32_t n) {
    if (!m_source.IsOpen()) {
        m_error = OZF_ERROR_NOT_OPEN;
        return false;
    }
    uint32_t got = 0;
    bool ok = m_source.Read(buf, n, &got);
    // Bytes of a short read count too, since the source has moved past them.
    m_position += got;
    if (!ok || got != n) {
        m_error = OZF_ERROR_READ;
        return false;
    }
    return true;
}

bool Walker::ReadU32(uint32_t* v) {
    uint8_t b[4];
    if (!ReadExact(b, 4))
        return false;
    *v = GetU32(b);
    return true;
}

bool Walker::SkipTo(uint64_t position) {
    if (position > 0xFFFFFFFFu) { // positions of the archive are 32-bit
        m_error = OZF_ERROR_BAD_FORMAT;
        return false;
    }
    // A seek past the end may succeed, so a member whose data is missing is noticed only later:
    // the next head comes up short and Run finds that the last record was no trailer.
    if (!m_source.Seek(position)) {
        m_error = OZF_ERROR_READ;
        return false;
    }
    m_position = position;
    return true;
}

OZF_ERROR Walker::ReadHeader(uint32_t length) {
    if (length < kHeaderSize)
        return OZF_ERROR_BAD_FORMAT;
    uint32_t version = 0;
    if (!ReadU32(&version))
        return m_error;
    m_sink.SetFormatVersion(version);
    // A longer header is accepted and its extra bytes passed over: a length of 12 skips 3.
    if (length > kHeaderSize && !SkipTo(m_position + (length - kHeaderSize)))
        return m_error;
    return OZF_ERROR_NONE;
}

OZF_ERROR Walker::ReadMember(uint32_t length, uint64_t recordOffset) {
    // The fixed fields and at least the name's terminating zero.
    if (length <= kMemberFixedSize)
        return OZF_ERROR_BAD_FORMAT;
    uint8_t fixed[kMemberFixedSize - kHeadSize];
    if (!ReadExact(fixed, sizeof fixed))
        return m_error;

    // At least 1 after the check above; a record length of 34 leaves 9 bytes, eight characters and
    // the zero.
    uint32_t nameBytes = length - kMemberFixedSize;
    uint64_t fileSize = 0;
    if (!m_source.Size(&fileSize))
        return OZF_ERROR_READ;
    // Done before allocating, so that a damaged length cannot demand up to 4 GiB. The first
    // comparison keeps the subtraction from wrapping.
    if (fileSize < m_position || fileSize - m_position < nameBytes)
        return OZF_ERROR_READ; // the file ends inside the name
    char* name = new (std::nothrow) char[nameBytes];
    if (name == nullptr)
        return OZF_ERROR_OUT_OF_MEMORY;
    OZF_ERROR result = OZF_ERROR_NONE;
    if (!ReadExact(name, nameBytes)) {
        result = m_error;
    } else if (std::memchr(name, '\0', nameBytes) == nullptr) {
        // The sink takes the name as a zero-terminated string and would run past the buffer
        // without a zero in it.
        result = OZF_ERROR_BAD_FORMAT;
    } else {
        MemberRecord m;
        m.recordLength = length;
        m.compressedSize = GetU32(fixed);
        m.uncompressedSize = GetU32(fixed + 4);
        m.timeLow = GetU32(fixed + 8);
        m.timeHigh = GetU32(fixed + 12);
        m.attributes = GetU32(fixed + 16);
        m.recordOffset = static_cast<uint32_t>(recordOffset);
        m.dataOffset = static_cast<uint32_t>(m_position);
        // Covers both casts above, as recordOffset lies before m_position. The member is reported
        // before its data is skipped, so a failed skip leaves it with the sink but not in
        // m_members.
        if (m_position > 0xFFFFFFFFu)
            result = OZF_ERROR_BAD_FORMAT;
        else if (!m_sink.AddMember(m, name))
            result = OZF_ERROR_OUT_OF_MEMORY;
        else if (!SkipTo(m_position + m.compressedSize))
            result = m_error;
        else
            ++m_members;
    }
    // The name lives only until here; a sink that wants it later has to copy it during AddMember.
    delete[] name;
    return result;
}

OZF_ERROR Walker::ReadTrailer(uint32_t length, uint64_t recordOffset) {
    if (length < kTrailerSize)
        return OZF_ERROR_BAD_FORMAT;
    // The sink learns the position before the fields are checked, so it may hold one even when the
    // trailer is then refused.
    m_sink.SetTrailerPosition(static_cast<uint32_t>(recordOffset));
    uint32_t count = 0, total = 0, trailerLength = 0, archiveLength = 0;
    if (!ReadU32(&count))
        return m_error;
    if (count != m_members)
        return OZF_ERROR_BAD_FORMAT;
    if (!ReadU32(&total))
        return m_error;
    // Extra bytes of a longer trailer sit before its last two fields, which keeps the archive
    // length at the very end: a length of 25 skips 4 here.
    if (length > kTrailerSize && !SkipTo(m_position + (length - kTrailerSize)))
        return m_error;
    if (!ReadU32(&trailerLength))
        return m_error;
    if (trailerLength != length)
        return OZF_ERROR_BAD_FORMAT;
    if (!ReadU32(&archiveLength))
        return m_error;
    return OZF_ERROR_NONE;
}

OZF_ERROR Walker::Run(uint32_t headerOffset) {
    if (!m_source.IsOpen())
        return OZF_ERROR_NOT_OPEN;
    // A 32-bit offset always passes SkipTo's range check, so only a failed seek can end the walk
    // here.
    if (!SkipTo(headerOffset))
        return OZF_ERROR_READ;

    uint32_t records = 0;
    uint8_t lastType = 0;
    for (;;) {
        uint64_t recordOffset = m_position;
        uint8_t head[kHeadSize];
        uint32_t got = 0;
        if (!m_source.Read(head, kHeadSize, &got))
            return OZF_ERROR_READ;
        m_position += got;
        // One to four leftover bytes end the walk just as no bytes do; the last whole record then
        // decides the result.
        if (got < kHeadSize) // the end of the file, or a head cut short by it
            break;
        uint32_t length = GetU32(head);
        uint8_t type = head[4];
        // A length below 5 would make the subtraction of kHeadSize wrap further down.
        if (length < kHeadSize || type == 0)
            return OZF_ERROR_BAD_FORMAT;

        OZF_ERROR error = OZF_ERROR_NONE;
        switch (type) {
        case kTypeHeader:
            // A header is valid only as the very first record; records counts those of every type,
            // unknown ones included.
            error = records == 0 ? ReadHeader(length) : OZF_ERROR_BAD_FORMAT;
            break;
        case kTypeMember:
            error = ReadMember(length, recordOffset);
            break;
        case kTypeTrailer:
            error = ReadTrailer(length, recordOffset);
            break;
        default:
            // Unknown types are stepped over by their length. The head is already read, so a
            // length of 20 leaves 15 bytes to skip.
            if (!SkipTo(m_position + (length - kHeadSize)))
                error = m_error;
            break;
        }
        if (error != OZF_ERROR_NONE)
            return error;
        ++records;
        lastType = type;
    }
    // An offset at the end of the file yields no records and counts as valid, so success alone
    // does not prove that there are members.
    if (records == 0 || lastType == kTypeTrailer)
        return OZF_ERROR_NONE;
    return OZF_ERROR_BAD_FORMAT;
}

} // namespace

OZF_ERROR WalkCatalogue(ByteSource& source, uint32_t headerOffset, CatalogueSink& sink) {
    // A fresh Walker for each call starts the member count and error state anew.
    Walker walker(source, sink);
    return walker.Run(headerOffset);
}

bool MemoryByteSource::Seek(uint64_t position) {
    // Any position is taken, even past the end; Read does the clamping.
    m_position = position;
    return true;
}

bool MemoryByteSource::Read(void* buf, uint32_t n, uint32_t* got) {
    // The comparison avoids a wrapped subtraction once the position is past the end. With 10
    // bytes, position 8 and n of 4, two bytes are copied and the call still succeeds, so callers
    // must look at got.
    uint64_t left = m_position < m_size ? m_size - m_position : 0;
    uint32_t take = left < n ? static_cast<uint32_t>(left) : n;
    if (take > 0)
        std::memcpy(buf, m_data + m_position, take);
    m_position += take;
    *got = take;
    return true;
}

bool MemoryByteSource::Size(uint64_t* size) {
    *size = m_size;
    return true;
}

} // namespace ozf

// Returns string literals, which the caller must not free; a value outside the cases gets the text
// after the switch.
const char* OzfErrorText(OZF_ERROR error) {
    switch (error) {
    case OZF_ERROR_NONE:
        return "no error";
    case OZF_ERROR_NO_FILE_NAME:
        return "no archive file name";
    case OZF_ERROR_OUT_OF_MEMORY:
        return "out of memory";
    case OZF_ERROR_BAD_INDEX:
        return "no member with that index";
    case OZF_ERROR_OPEN_FILE:
        return "the file cannot be opened";
    case OZF_ERROR_OPEN_TEMP_FILE:
        return "a temporary file cannot be opened";
    case OZF_ERROR_READ_TEMP_FILE:
        return "a temporary file cannot be read";
    case OZF_ERROR_WRITE_TEMP_FILE:
        return "a temporary file cannot be written";
    case OZF_ERROR_NOT_OPEN:
        return "the archive is not open";
    case OZF_ERROR_READ:
        return "reading the archive failed";
    case OZF_ERROR_WRITE:
        return "writing the archive failed";
    case OZF_ERROR_BACKUP:
        return "the work copy cannot be made";
    case OZF_ERROR_COMMIT:
        return "the work copy cannot replace the archive";
    case OZF_ERROR_BAD_FORMAT:
        return "not a valid archive (bad format)";
    case OZF_ERROR_READ_ONLY:
        return "the archive is open read-only";
    case OZF_ERROR_COMPRESS:
        return "a file cannot be read or compressed";
    case OZF_ERROR_DECOMPRESS:
        return "a member cannot be decompressed or written, or its name is refused";
    case OZF_ERROR_BAD_BACKUP_STEP:
        return "bad backup step";
    }
    return "unknown error";
}
