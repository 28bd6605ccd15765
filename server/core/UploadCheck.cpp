#include "UploadCheck.h"

#include "ArchiveCheck.h"
#include "OzfFormat.h"

#include <cstdint>
#include <cstring>

namespace exchange {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The first member name that only Windows' own programs would refuse or change: one holding a
// control character or one of <>:"|?* (the separators '\' and '/' are the archive library's to
// judge), or with a part ending in a dot or a blank, which Windows drops from the name it makes
// ("a." and "a" would be one file).
class WindowsOnlyNameSink final : public ozf::CatalogueSink {
public:
    bool AddMember(const ozf::MemberRecord&, const char* name) override {
        if (!found.empty())
            return true;
        for (const char* p = name; *p != '\0'; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c == 0x7F || std::strchr("<>:\"|?*", c) != nullptr) {
                found = name;
                reason = "holds a character that Windows refuses in file names";
                break;
            }
            const bool partEnds = p[1] == '\0' || IsSeparator(p[1]);
            if (partEnds && !IsSeparator(c) && (c == '.' || c == ' ')) {
                found = name;
                reason = "has a part ending in a dot or a blank, which Windows drops from names";
                break;
            }
        }
        return true;
    }
    void SetFormatVersion(uint32_t) override {}
    void SetTrailerPosition(uint32_t) override {}

    std::string found;
    const char* reason = "";
};

} // namespace

UploadVerdict CheckUploadedArchive(const uint8_t* data, size_t size, const UploadLimits& limits) {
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
    // The downloader's limits: what it refuses unread, the exchange does not keep; and the ratio,
    // which holds a small archive to a small cost (size is at most 4 GiB: no overflow).
    ozf::ArchiveLimits bounds;
    bounds.maxBytes = limits.maxDecodedBytes;
    const uint64_t byRatio = static_cast<uint64_t>(size) * limits.maxDecodedRatio;
    const bool ratioBinds = byRatio < bounds.maxBytes;
    if (ratioBinds)
        bounds.maxBytes = byRatio;
    ozf::ArchiveCheckResult checked =
        ozf::CheckArchive(records, memberData, bounds, nullptr, nullptr);
    if (checked.status == ozf::ArchiveCheckStatus::TooLarge && ratioBinds) {
        verdict.reason = "This archive is refused: its files would decode to more than " +
                         std::to_string(limits.maxDecodedRatio) + " times the archive's " +
                         std::to_string(size) + " bytes.";
        return verdict;
    }
    if (checked.status != ozf::ArchiveCheckStatus::Good) {
        char fault[512];
        ozf::DescribeArchiveFault(checked, fault, sizeof fault);
        verdict.reason = std::string("This is not a valid archive: ") + fault + ".";
        return verdict;
    }
    WindowsOnlyNameSink names;
    ozf::MemoryByteSource again(data, size);
    ozf::WalkCatalogue(again, 0, names);
    if (!names.found.empty()) {
        verdict.reason = "This is not a valid archive: its file name \"" + names.found + "\" " +
                         names.reason + ".";
        return verdict;
    }
    verdict.good = true;
    return verdict;
}

std::optional<UploadVerdict> VerdictCache::Find(const std::string& digest) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_byDigest.find(digest);
    if (found == m_byDigest.end())
        return std::nullopt;
    m_recent.splice(m_recent.begin(), m_recent, found->second);
    return found->second->second;
}

void VerdictCache::Remember(const std::string& digest, const UploadVerdict& verdict) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_byDigest.find(digest);
    if (found != m_byDigest.end()) {
        found->second->second = verdict;
        m_recent.splice(m_recent.begin(), m_recent, found->second);
        return;
    }
    m_recent.emplace_front(digest, verdict);
    m_byDigest[digest] = m_recent.begin();
    if (m_recent.size() > m_capacity) {
        m_byDigest.erase(m_recent.back().first);
        m_recent.pop_back();
    }
}

size_t VerdictCache::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recent.size();
}

} // namespace exchange
