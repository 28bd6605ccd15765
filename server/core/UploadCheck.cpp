#include "UploadCheck.h"

#include "ArchiveCheck.h"
#include "OzfFormat.h"

#include <cstdint>
#include <cstring>

namespace exchange {

namespace {

// The first member name holding a control character or one of <>:"|?* (the separators '\' and
// '/' are the archive library's to judge).
class RefusedCharacterSink final : public ozf::CatalogueSink {
public:
    bool AddMember(const ozf::MemberRecord&, const char* name) override {
        if (!found.empty())
            return true;
        for (const char* p = name; *p != '\0'; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c == 0x7F || std::strchr("<>:\"|?*", c) != nullptr) {
                found = name;
                break;
            }
        }
        return true;
    }
    void SetFormatVersion(uint32_t) override {}
    void SetTrailerPosition(uint32_t) override {}

    std::string found;
};

} // namespace

UploadVerdict CheckUploadedArchive(const uint8_t* data, size_t size) {
    UploadVerdict verdict;
    if (size > UINT32_MAX) {
        verdict.reason = "The archive is too large for the archive format.";
        return verdict;
    }
    if (size < ozf::kHeaderSize || ozf::GetU32(data) != ozf::kHeaderSize ||
        data[4] != ozf::kTypeHeader) {
        verdict.reason = "This is not a valid archive: it does not begin with an archive header.";
        return verdict;
    }
    ozf::MemoryByteSource records(data, size);
    ozf::MemoryByteSource memberData(data, size);
    // The downloader's default limits: what it refuses unread, the exchange does not keep.
    ozf::ArchiveCheckResult checked =
        ozf::CheckArchive(records, memberData, ozf::ArchiveLimits(), nullptr, nullptr);
    if (checked.status != ozf::ArchiveCheckStatus::Good) {
        char fault[512];
        ozf::DescribeArchiveFault(checked, fault, sizeof fault);
        verdict.reason = std::string("This is not a valid archive: ") + fault + ".";
        return verdict;
    }
    RefusedCharacterSink names;
    ozf::MemoryByteSource again(data, size);
    ozf::WalkCatalogue(again, 0, names);
    if (!names.found.empty()) {
        verdict.reason = "This is not a valid archive: its file name \"" + names.found +
                         "\" holds a character that Windows refuses in file names.";
        return verdict;
    }
    verdict.good = true;
    return verdict;
}

} // namespace exchange
