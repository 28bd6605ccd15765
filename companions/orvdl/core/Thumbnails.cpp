/*
 * Does the bookkeeping for thumbnails without touching a file or an image itself. A picture path
 * is reduced to its hex digest, which is the key of the disk cache's index and of the queue of
 * requests. The index and the slots both give up what was used longest ago, while the queue drops
 * what was asked for first. Evict only names files: the caller has to delete them.
 */
#include "Thumbnails.h"

#include <algorithm>

namespace orvdl {

namespace {

constexpr size_t kHexDigits = 64;

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

bool IsThumbnailFileName(std::string_view name) {
    return name.size() == kHexDigits && std::all_of(name.begin(), name.end(), IsLowerHex);
}

std::string ThumbnailHexOf(std::string_view path) {
    constexpr std::string_view kPrefix = "/v1/pictures/sha256:";
    // The length is compared first, so what follows the prefix is exactly kHexDigits long.
    if (path.size() != kPrefix.size() + kHexDigits || path.substr(0, kPrefix.size()) != kPrefix)
        return std::string();
    std::string_view hex = path.substr(kPrefix.size());
    return IsThumbnailFileName(hex) ? std::string(hex) : std::string();
}

void ThumbnailIndex::Put(const std::string& hex, uint64_t size, uint64_t used) {
    // Takes the old size off m_bytes first; otherwise replacing a file would count it twice.
    Remove(hex);
    m_files[hex] = {size, used};
    m_bytes += size;
}

void ThumbnailIndex::Touch(const std::string& hex, uint64_t used) {
    auto found = m_files.find(hex);
    if (found != m_files.end())
        found->second.used = used;
}

void ThumbnailIndex::Remove(const std::string& hex) {
    auto found = m_files.find(hex);
    if (found == m_files.end())
        return;
    m_bytes -= found->second.size;
    m_files.erase(found);
}

std::vector<std::string> ThumbnailIndex::Evict(const std::string& keep) {
    std::vector<std::string> evicted;
    if (m_files.size() <= m_maxFiles && m_bytes <= m_maxBytes)
        return evicted;
    std::vector<std::pair<uint64_t, const std::string*>> byUse;
    byUse.reserve(m_files.size());
    // byUse points at the map's own keys, so nothing may be erased from m_files until the loop
    // below is done. keep is left out here but still counts towards both totals.
    for (const auto& [hex, file] : m_files) {
        if (hex != keep)
            byUse.emplace_back(file.used, &hex);
    }
    // Names in the map are in order, and the sort is stable: of two used at once the lower first.
    std::stable_sort(byUse.begin(), byUse.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t count = m_files.size();
    uint64_t bytes = m_bytes;
    for (const auto& [used, hex] : byUse) {
        // With room for 2 files and four used at 1, 2, 3 and 4, those used at 1 and 2 go and the
        // loop stops.
        if (count <= m_maxFiles && bytes <= m_maxBytes)
            break;
        const File& file = m_files.at(*hex);
        --count;
        bytes -= file.size;
        evicted.push_back(*hex);
    }
    for (const std::string& hex : evicted)
        Remove(hex);
    return evicted;
}

int ThumbnailSlots::Find(const std::string& key) {
    auto found = m_keys.find(key);
    if (found == m_keys.end())
        return -1;
    // splice moves the node without copying it, so the iterators in m_keys stay valid.
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->second;
}

int ThumbnailSlots::Take(const std::string& key) {
    int own = Find(key);
    if (own >= 0)
        return own;
    if (m_capacity == 0)
        return -1;
    int slot;
    if (m_order.size() < m_capacity) {
        // Slots are handed out 0, 1, 2 and so on. An entry leaves only to be replaced at once, or
        // with all others in Clear, so the size is the next unused slot.
        slot = static_cast<int>(m_order.size());
    } else {
        slot = m_order.back().second;
        // The key is read from the last node, so it must be erased before that node is popped.
        m_keys.erase(m_order.back().first);
        m_order.pop_back();
    }
    m_order.emplace_front(key, slot);
    m_keys[key] = m_order.begin();
    return slot;
}

void ThumbnailSlots::Clear() {
    m_order.clear();
    m_keys.clear();
}

void ThumbnailRequests::Want(size_t row, const std::string& hex, const std::string& path) {
    for (ThumbnailRequest& request : m_wanted) {
        if (request.hex == hex) {
            // A repeated request keeps its place in the queue; only its row changes.
            request.row = row;
            return;
        }
    }
    m_wanted.push_back({row, hex, path});
    while (m_wanted.size() > m_capacity)
        m_wanted.pop_front();
}

bool ThumbnailRequests::Holds(const std::string& hex) const {
    return std::any_of(m_wanted.begin(), m_wanted.end(),
                       [&](const ThumbnailRequest& request) { return request.hex == hex; });
}

} // namespace orvdl
