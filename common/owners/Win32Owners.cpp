/*
 * Opens one registry key at a time and reads and writes its text and number values. Opening or
 * creating closes the earlier key first, so a failed call leaves no key held. Values are read into
 * local storage and reach the caller only once their type and size have been checked.
 */
#include "Win32Owners.h"

#include "BoundedText.h"

#include <cstring>
#include <memory>
#include <new>

bool RegistryKey::Open(HKEY root, const char* subKey, REGSAM access, LONG* status) {
    Close();
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(root, subKey, 0, access, &key);
    if (status != nullptr)
        *status = opened;
    if (opened != ERROR_SUCCESS)
        return false;
    m_key.Reset(key);
    return true;
}

bool RegistryKey::Create(HKEY root, const char* subKey) {
    Close();
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    m_key.Reset(key);
    return true;
}

bool RegistryKey::ReadText(const char* name, char* text, size_t cap) const {
    // The registry takes the size as a DWORD, so a larger cap would be cut by the cast below.
    if (!m_key.IsValid() || cap == 0 || cap > 0xFFFFFFFFu)
        return false;
    std::unique_ptr<char[]> stored(new (std::nothrow) char[cap]);
    if (!stored)
        return false;
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(cap);
    // A value of more than cap bytes fails here with ERROR_MORE_DATA instead of arriving cut.
    if (RegQueryValueExA(m_key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(stored.get()),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // The stored bytes may lack their terminator: only the bytes read count.
    size_t length = BoundedLength(stored.get(), size);
    // Leaves room for the terminator: with cap 4, "abc" is taken, while four bytes without a
    // terminator are refused.
    if (length >= cap)
        return false;
    stored[length] = '\0';
    return CopyText(text, cap, stored.get());
}

bool RegistryKey::ReadNumber(const char* name, DWORD* number) const {
    if (!m_key.IsValid())
        return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    // The size is tested too, because a shorter value stored as REG_DWORD would fill only part of
    // value.
    if (RegQueryValueExA(m_key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return false;
    *number = value;
    return true;
}

bool RegistryKey::WriteText(const char* name, const char* text) const {
    // The terminator is stored with the text, hence the + 1. The text must not be null.
    return m_key.IsValid() &&
           RegSetValueExA(m_key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool RegistryKey::WriteNumber(const char* name, DWORD number) const {
    return m_key.IsValid() &&
           RegSetValueExA(m_key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof number) == ERROR_SUCCESS;
}
