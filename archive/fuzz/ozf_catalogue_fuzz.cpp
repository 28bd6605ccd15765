// libFuzzer target for the archive reader: walks the catalogue of arbitrary bytes, at offset 0 and
// where the last four bytes place an archive inside a larger file, runs the member-name rules on
// every stored name it finds and decodes every member's data (and the bytes themselves as one
// member's). Checks what a successful walk promises about the members, and that decoding never
// reads past a member's end.
#include "BoundedText.h"
#include "OzfFormat.h"
#include "OzfMemberData.h"
#include "OzfNames.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stops the run with a report when a promise of the walk or the name rules is broken.
[[noreturn]] void Broken(const char* promise, int line) {
    std::fprintf(stderr, "ozf_catalogue_fuzz: broken at line %d: %s\n", line, promise);
    std::abort();
}
#define Require(condition) ((condition) ? (void)0 : Broken(#condition, __LINE__))

// Bytes in memory whose reads are watched: the furthest position any read reached.
class WatchedSource final : public ozf::ByteSource {
public:
    WatchedSource(const uint8_t* data, size_t size) : m_source(data, size) {}
    bool IsOpen() const override { return true; }
    bool Seek(uint64_t position) override {
        m_position = position;
        return m_source.Seek(position);
    }
    bool Read(void* buf, uint32_t n, uint32_t* got) override {
        bool ok = m_source.Read(buf, n, got);
        m_position += *got;
        if (m_position > m_furthest)
            m_furthest = m_position;
        return ok;
    }
    bool Size(uint64_t* size) override { return m_source.Size(size); }
    uint64_t Furthest() const { return m_furthest; }

private:
    ozf::MemoryByteSource m_source;
    uint64_t m_position = 0;
    uint64_t m_furthest = 0;
};

class CountingSink final : public ozf::ByteSink {
public:
    bool Write(const void*, uint32_t n) override {
        total += n;
        return true;
    }
    uint64_t total = 0;
};

// Decodes size bytes of member data at offset, recorded as recordedLength bytes decoded, and
// checks what decoding promises.
void DecodeMember(const uint8_t* data, size_t fileSize, uint32_t offset, uint32_t size,
                  uint32_t recordedLength) {
    WatchedSource source(data, fileSize);
    Require(source.Seek(offset));
    CountingSink sink;
    ozf::DecodeResult r = ozf::DecodeMemberData(source, size, recordedLength, sink);
    Require(source.Furthest() <= uint64_t(offset) + size);
    Require(r.decodedLength == sink.total);
    Require(r.decodedLength <= recordedLength);
    if (r.status == ozf::DecodeStatus::Done)
        Require(r.decodedLength == recordedLength);
    Require(BoundedLength(r.detail, sizeof r.detail) < sizeof r.detail);
    Require(r.passedOver <= size);
    if (r.status == ozf::DecodeStatus::Done && !r.gzip)
        Require(r.decodedLength == size); // plain bytes are copied whole
}

class CheckingSink final : public ozf::CatalogueSink {
public:
    CheckingSink(const uint8_t* data, size_t fileSize, uint32_t headerOffset)
        : m_data(data), m_fileSize(fileSize), m_headerOffset(headerOffset) {}

    bool AddMember(const ozf::MemberRecord& member, const char* name) override {
        size_t nameLength = std::strlen(name);
        // The record was read whole: its name lies inside it and inside the file.
        Require(member.recordOffset >= m_headerOffset);
        Require(member.recordLength > ozf::kMemberFixedSize);
        Require(nameLength < member.recordLength - ozf::kMemberFixedSize);
        Require(uint64_t(member.recordOffset) + member.recordLength == member.dataOffset);
        Require(member.dataOffset <= m_fileSize);
        if (member.dataOffset < m_lastDataOffset)
            m_inOrder = false;
        m_lastDataOffset = member.dataOffset;
        m_lastDataEnd = uint64_t(member.dataOffset) + member.compressedSize;
        if (m_lastDataEnd > m_maxDataEnd)
            m_maxDataEnd = m_lastDataEnd;
        ++m_members;
        CheckName(name);
        DecodeMember(m_data, m_fileSize, member.dataOffset, member.compressedSize,
                     member.uncompressedSize);
        return true;
    }
    void SetFormatVersion(uint32_t) override {}
    void SetTrailerPosition(uint32_t position) override {
        Require(position >= m_headerOffset && position < m_fileSize);
        m_trailerPosition = position;
        m_sawTrailer = true;
    }

    // What a walk that found a valid archive promises.
    void CheckValid() const {
        Require(m_inOrder);
        if (m_members == 0)
            return;
        Require(m_sawTrailer);
        Require(m_maxDataEnd <= m_trailerPosition);
    }

private:
    static void CheckName(const char* name) {
        bool safe = ozf::IsSafeRelativeName(name);
        if (safe) {
            Require(!ozf::IsFullPath(name));
            Require(std::strchr(name, ':') == nullptr);
        }
        static const char kCurrentFolder[] = "C:\\work\\game";
        char folder[ozf::kPathCapacity];
        char file[ozf::kPathCapacity];
        ozf::SplitPath(name, kCurrentFolder, folder, file);
        Require(BoundedLength(folder, sizeof folder) < sizeof folder);
        Require(BoundedLength(file, sizeof file) < sizeof file);
        // Where the current folder and the name fit a path together, the folder is whole and
        // ends in a backslash; longer ones are only cut to fit.
        size_t folderLength = std::strlen(folder);
        if (sizeof kCurrentFolder + std::strlen(name) + 2 < ozf::kPathCapacity)
            Require(folderLength > 0 && folder[folderLength - 1] == '\\');

        char stored[ozf::kPathCapacity];
        char fullPath[ozf::kPathCapacity];
        static const char* const kArchiveFolders[] = {"c:\\work\\game\\", "c:\\work\\", "", "d:\\"};
        for (const char* archiveFolder : kArchiveFolders) {
            ozf::DefaultMemberName(folder, file, archiveFolder, stored, fullPath);
            Require(BoundedLength(stored, sizeof stored) < sizeof stored);
            Require(BoundedLength(fullPath, sizeof fullPath) < sizeof fullPath);
        }
    }

    const uint8_t* m_data;
    size_t m_fileSize;
    uint32_t m_headerOffset;
    uint32_t m_members = 0;
    uint32_t m_lastDataOffset = 0;
    uint64_t m_lastDataEnd = 0;
    uint64_t m_maxDataEnd = 0;
    uint32_t m_trailerPosition = 0;
    bool m_sawTrailer = false;
    bool m_inOrder = true;
};

void Walk(const uint8_t* data, size_t size, uint32_t headerOffset) {
    ozf::MemoryByteSource source(data, size);
    CheckingSink sink(data, size, headerOffset);
    OZF_ERROR error = ozf::WalkCatalogue(source, headerOffset, sink);
    Require(OzfErrorText(error) != nullptr);
    if (error == OZF_ERROR_NONE)
        sink.CheckValid();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Walk(data, size, 0);
    if (size >= 4) {
        uint32_t offset = ozf::HeaderOffsetFromEnd(size, GetU32(data + size - 4));
        Require(offset <= size);
        if (offset != 0)
            Walk(data, size, offset);
    }
    // The bytes themselves as one member name, cut where a zero ends them.
    char name[512];
    size_t n = size < sizeof name - 1 ? size : sizeof name - 1;
    std::memcpy(name, data, n);
    name[n] = '\0';
    Require(!ozf::IsSafeRelativeName(name) || !ozf::IsFullPath(name));
    char folder[ozf::kPathCapacity];
    char file[ozf::kPathCapacity];
    ozf::SplitPath(name, "D:\\", folder, file);
    DecodeMember(data, size, 0, static_cast<uint32_t>(size), static_cast<uint32_t>(size));
    return 0;
}
