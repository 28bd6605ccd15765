// Owns one open registry key; closes it when it goes. Reads are bounded: a text value that lacks
// its terminator is cut at the buffer's end rather than read past it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <utility>

namespace orvfftp {

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(RegistryKey&& other) noexcept : m_key(std::exchange(other.m_key, nullptr)) {}
    RegistryKey& operator=(RegistryKey&& other) noexcept {
        if (this != &other) {
            Close();
            m_key = std::exchange(other.m_key, nullptr);
        }
        return *this;
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens parent\path, or creates it with every missing key on the way, for reading and
    // writing. False (nothing held) when that fails.
    bool Create(HKEY parent, const char* path) {
        Close();
        if (RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                            nullptr, &m_key, nullptr) != ERROR_SUCCESS) {
            m_key = nullptr;
            return false;
        }
        return true;
    }

    // Opens an existing parent\path with the given access. False (nothing held) when it fails.
    bool Open(HKEY parent, const char* path, REGSAM access) {
        Close();
        if (RegOpenKeyExA(parent, path, 0, access, &m_key) != ERROR_SUCCESS) {
            m_key = nullptr;
            return false;
        }
        return true;
    }

    void Close() {
        if (m_key != nullptr)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

    bool IsOpen() const { return m_key != nullptr; }
    HKEY Get() const { return m_key; }

    // Reads a REG_DWORD value. False, value unchanged, when it is missing or of another type.
    bool ReadDword(const char* name, DWORD& value) const {
        DWORD type = 0;
        DWORD read = 0;
        DWORD size = sizeof read;
        if (RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof read)
            return false;
        value = read;
        return true;
    }

    // Reads a REG_SZ value into text (capacity cap, cap > 0), always terminated. False, text
    // empty, when it is missing, of another type or longer than cap - 1 characters.
    bool ReadText(const char* name, char* text, size_t cap) const {
        text[0] = '\0';
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(cap);
        if (RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ) {
            text[0] = '\0';
            return false;
        }
        size_t length = size;
        if (length > 0 && text[length - 1] == '\0')
            --length;
        if (length >= cap) {
            text[0] = '\0';
            return false;
        }
        text[length] = '\0';
        return true;
    }

    bool WriteDword(const char* name, DWORD value) const {
        return RegSetValueExA(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof value) == ERROR_SUCCESS;
    }

    bool WriteText(const char* name, const char* text) const {
        return RegSetValueExA(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                              static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
    }

private:
    HKEY m_key = nullptr;
};

} // namespace orvfftp
