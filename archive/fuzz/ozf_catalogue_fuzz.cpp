// libFuzzer target for the archive reader: walks the catalogue of arbitrary bytes, at offset 0 and
// where the last four bytes place an archive inside a larger file, and runs the member-name rules
// on every stored name it finds. Checks what a successful walk promises about the members.
#include "BoundedText.h"
#include "OzfFormat.h"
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

class CheckingSink final : public ozf::CatalogueSink {
public:
    CheckingSink(size_t fileSize, uint32_t headerOffset)
        : m_fileSize(fileSize), m_headerOffset(headerOffset) {}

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
    CheckingSink sink(size, headerOffset);
    OZF_ERROR error = ozf::WalkCatalogue(source, headerOffset, sink);
    Require(OzfErrorText(error) != nullptr);
    if (error == OZF_ERROR_NONE)
        sink.CheckValid();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Walk(data, size, 0);
    if (size >= 4) {
        uint32_t offset = ozf::HeaderOffsetFromEnd(size, ozf::GetU32(data + size - 4));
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
    return 0;
}
