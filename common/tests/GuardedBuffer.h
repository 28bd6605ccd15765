// Bytes placed at the very end of readable memory: the page after them is inaccessible, so a
// read past the last byte faults instead of passing unseen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Copies the given bytes so that they end exactly where a no-access page begins. Check IsValid
// before using Data: after a failed allocation Data is null while Size still gives the requested
// size.
class GuardedBuffer {
public:
    explicit GuardedBuffer(const uint8_t* bytes, size_t size) : m_size(size) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        // Rounded up to whole pages: 5000 bytes with 4096-byte pages take 2, plus the guard page.
        size_t dataPages = (size + page - 1) / page;
        m_base = static_cast<uint8_t*>(VirtualAlloc(nullptr, (dataPages + 1) * page,
                                                    MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (m_base == nullptr)
            return;
        DWORD old = 0;
        VirtualProtect(m_base + dataPages * page, page, PAGE_NOACCESS, &old);
        // In that example the data starts at offset 8192 - 5000 = 3192. With size 0 it points at
        // the guard page itself, so even one read faults.
        m_data = m_base + dataPages * page - size;
        if (size != 0)
            std::memcpy(m_data, bytes, size);
    }
    explicit GuardedBuffer(const std::vector<uint8_t>& bytes)
        : GuardedBuffer(bytes.data(), bytes.size()) {}
    ~GuardedBuffer() {
        if (m_base != nullptr)
            VirtualFree(m_base, 0, MEM_RELEASE);
    }
    // A copy would release the same pages twice.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    bool IsValid() const { return m_base != nullptr; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
