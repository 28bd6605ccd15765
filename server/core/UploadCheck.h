// Whether uploaded bytes are an archive the exchange keeps: a header record first, the
// downloader's check (at most 10,000 members; a catalogue that reads whole, at least one member,
// every member's data good, no member name that leaves its folder) with its decoded bytes bounded
// twice, by a total (1 GiB, the downloader's default) and by a ratio to the archive's own size,
// and no member name with a character Windows refuses in file names or a part ending in a dot or
// a blank. The recorded lengths are added up before any member is decoded, so an archive past
// either bound costs no decoding. Free of sockets: the bytes are in memory (a mapped file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace exchange {

struct UploadLimits {
    uint64_t maxDecodedBytes = 1ull << 30; // the members' recorded lengths, added up
    uint64_t maxDecodedRatio = 200;        // ... and at most this many times the archive's size
};

struct UploadVerdict {
    bool good = false;
    unsigned status = 422; // the answer's status when not good
    std::string reason;    // a sentence for a person when not good
};

UploadVerdict CheckUploadedArchive(const uint8_t* data, size_t size,
                                   const UploadLimits& limits = UploadLimits());

// The verdicts of the archives checked last, good and bad, by their digest: the same bytes sent
// again are not decoded again. Holds at most its capacity (the one least recently used goes
// first); safe to use from several threads.
class VerdictCache {
public:
    explicit VerdictCache(size_t capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

    std::optional<UploadVerdict> Find(const std::string& digest);
    void Remember(const std::string& digest, const UploadVerdict& verdict);
    size_t Size() const;

private:
    using Entry = std::pair<std::string, UploadVerdict>;

    size_t m_capacity;
    mutable std::mutex m_mutex;
    std::list<Entry> m_recent; // the most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_byDigest;
};

} // namespace exchange
