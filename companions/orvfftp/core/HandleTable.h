// Handles: the opaque 32-bit values by which programs reach the library's objects. Free of
// windows.h.
//
// Every handle comes from one HandleCounter: 1, 2, 3 and so on, never 0 and never issued twice,
// so a stale or invented handle finds nothing instead of another object. When the counter is
// spent, no further handle is issued.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <utility>

namespace orvfftp {

class HandleCounter {
public:
    HandleCounter() = default;
    // A counter whose first handle is last + 1 (for a counter that is nearly spent).
    explicit HandleCounter(uint32_t last) : m_last(last) {}

    // The next handle, or 0 when all 2^32 - 1 have been issued.
    uint32_t Next() {
        if (m_last == UINT32_MAX)
            return 0;
        return ++m_last;
    }

private:
    uint32_t m_last = 0;
};

// Owns the objects reached by handle. Several tables may share one counter, so that a handle of
// one kind of object is never taken for one of another kind.
template <class T> class HandleTable {
public:
    explicit HandleTable(HandleCounter& counter) : m_counter(counter) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Takes the object and returns its new handle; 0 (the object is destroyed) when item is
    // null, no handle is left or memory runs out.
    uint32_t Add(std::unique_ptr<T> item) {
        if (!item)
            return 0;
        uint32_t handle = m_counter.Next();
        if (handle == 0)
            return 0;
        try {
            m_items.emplace(handle, std::move(item));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return handle;
    }

    // The object of handle, or null when the handle was never issued or is removed.
    T* Find(uint32_t handle) const {
        auto it = m_items.find(handle);
        return it == m_items.end() ? nullptr : it->second.get();
    }

    // Destroys the object of handle; false when there is none.
    bool Remove(uint32_t handle) { return m_items.erase(handle) != 0; }

    size_t Count() const { return m_items.size(); }

private:
    HandleCounter& m_counter;
    std::map<uint32_t, std::unique_ptr<T>> m_items;
};

} // namespace orvfftp
