// The thumbnails of the browser's list, free of windows.h: which file of the disk cache holds a
// thumbnail (named by its digest, as the exchange names it), which files the cache's bounds
// evict, the image list's slots that hold the thumbnails drawn, and the thumbnails still to load
// for the rows in view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvdl {

// The side of the square a thumbnail is drawn in, in pixels: the exchange's 64 px thumbnails at
// half their size, keeping their proportions, so that a row is not four times a line of text.
constexpr int kThumbnailCell = 32;
// The images of the list before the thumbnails: a row whose thumbnail is on its way (blank), and
// a row without one, or with one that cannot be shown (the neutral placeholder).
constexpr int kLoadingImage = 0;
constexpr int kPlaceholderImage = 1;
constexpr int kFirstThumbnailImage = 2;
// Thumbnails kept drawn, in the image list's slots after those two.
constexpr size_t kThumbnailSlots = 256;

// The disk cache: a folder of its own beside what the downloader remembers of its installs, the
// most files it keeps and their bytes together, and the longest thumbnail it reads or fetches.
constexpr char kThumbnailFolderName[] = "Thumbnails";
constexpr size_t kMaxCachedThumbnails = 4000;
constexpr uint64_t kMaxCachedThumbnailBytes = 16 * 1024 * 1024;
constexpr size_t kMaxThumbnailSize = 256 * 1024;

// The digest's 64 lower-case hex digits that a picture path of the exchange names
// ("/v1/pictures/sha256:<hex>"); empty for any other text.
std::string ThumbnailHexOf(std::string_view path);

// Whether name is the name of a cached thumbnail's file: 64 lower-case hex digits, nothing else.
bool IsThumbnailFileName(std::string_view name);

// The files of the disk cache with their sizes and when each was last used (any clock whose
// later times are larger), and what its bounds evict.
class ThumbnailIndex {
public:
    ThumbnailIndex(size_t maxFiles, uint64_t maxBytes)
        : m_maxFiles(maxFiles), m_maxBytes(maxBytes) {}

    // Notes the file hex of size bytes, last used at used (replacing what was noted of it).
    void Put(const std::string& hex, uint64_t size, uint64_t used);
    // Notes that hex was used at used; nothing when it is not noted.
    void Touch(const std::string& hex, uint64_t used);
    void Remove(const std::string& hex);
    bool Holds(const std::string& hex) const { return m_files.count(hex) != 0; }
    size_t Count() const { return m_files.size(); }
    uint64_t Bytes() const { return m_bytes; }

    // The files to delete to bring the cache within its bounds, the one used longest ago first
    // (of two used at once, the lower name first), each forgotten here; keep (the file just
    // written) is never among them, even when it alone is past the bounds.
    std::vector<std::string> Evict(const std::string& keep = std::string());

private:
    struct File {
        uint64_t size;
        uint64_t used;
    };
    size_t m_maxFiles;
    uint64_t m_maxBytes;
    std::map<std::string, File> m_files;
    uint64_t m_bytes = 0;
};

// The slots of the image list, each holding one thumbnail drawn by its key: at most capacity,
// the one used longest ago given to a new key.
class ThumbnailSlots {
public:
    explicit ThumbnailSlots(size_t capacity) : m_capacity(capacity) {}

    // The slot (0 to capacity - 1) of key, now the most recently used; -1 when it has none.
    int Find(const std::string& key);
    // A slot for key, now the most recently used: its own, else one never used, else the one used
    // longest ago (whose key then has none); -1 when the capacity is 0.
    int Take(const std::string& key);
    void Clear();

private:
    size_t m_capacity;
    std::list<std::pair<std::string, int>> m_order; // the most recently used first
    std::unordered_map<std::string, std::list<std::pair<std::string, int>>::iterator> m_keys;
};

// The thumbnails wanted for rows of the list, asked for one at a time, in the order wanted.
struct ThumbnailRequest {
    size_t row = 0;
    std::string hex;  // ThumbnailHexOf(path)
    std::string path; // the record's "FileThumbnail"
};

class ThumbnailRequests {
public:
    explicit ThumbnailRequests(size_t capacity) : m_capacity(capacity) {}

    // Wants the thumbnail hex (at path) for row; wanted already, it is noted at row instead. Past
    // the capacity the request wanted longest ago is dropped.
    void Want(size_t row, const std::string& hex, const std::string& path);
    // The first request still wanted whose row is first to last (the rows in view) and for which
    // current(request) holds (its row still shows that thumbnail), taken out; those before it that
    // fail either test are dropped. None when no such request is left.
    template <class Current>
    std::optional<ThumbnailRequest> Next(size_t first, size_t last, Current current) {
        while (!m_wanted.empty()) {
            ThumbnailRequest request = std::move(m_wanted.front());
            m_wanted.pop_front();
            if (request.row >= first && request.row <= last && current(request))
                return request;
        }
        return std::nullopt;
    }
    bool Holds(const std::string& hex) const;
    size_t Size() const { return m_wanted.size(); }
    void Clear() { m_wanted.clear(); }

private:
    size_t m_capacity;
    std::list<ThumbnailRequest> m_wanted;
};

} // namespace orvdl
