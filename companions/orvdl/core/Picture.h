// The picture the browser shows beside the list: which member of an archive it is, and a small
// cache of pictures already made. Free of windows.h.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace orvdl {

enum class PictureFormat { Bitmap, Jpeg };

struct PictureMember {
    size_t index = 0; // in the catalogue
    PictureFormat format = PictureFormat::Bitmap;
};

// The first member whose name ends in ".bmp", else the first ending in ".jpg" or ".jpeg"
// (ignoring case); false when there is none.
bool ChoosePictureMember(const std::vector<std::string>& names, PictureMember& chosen);

// The size of a picture of width x height scaled to fit inside a box of boxWidth x boxHeight,
// keeping its proportions (larger or smaller as needed, at least 1 x 1); 0 x 0 for an empty
// picture or box.
struct PictureSize {
    int width = 0;
    int height = 0;
};
PictureSize FitInside(int width, int height, int boxWidth, int boxHeight);

// At most capacity values by key; the one used longest ago goes first when a new one comes.
template <class Value> class RecentCache {
public:
    explicit RecentCache(size_t capacity) : m_capacity(capacity) {}

    // The value of key, now the most recent; null when it is not kept.
    Value* Find(const std::string& key) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == key) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return &m_entries.front().second;
            }
        }
        return nullptr;
    }
    // Keeps value under key (replacing one kept there), dropping the least recent past capacity.
    void Put(const std::string& key, Value value) {
        if (Value* kept = Find(key)) {
            *kept = std::move(value);
            return;
        }
        m_entries.emplace_front(key, std::move(value));
        while (m_entries.size() > m_capacity)
            m_entries.pop_back();
    }
    size_t Size() const { return m_entries.size(); }

private:
    size_t m_capacity;
    std::list<std::pair<std::string, Value>> m_entries; // the most recent first
};

} // namespace orvdl
