/*
 * Opens registry keys and reads single values from them, leaving the caller's output untouched
 * when a value is absent or of another type.
 */
#include "Win32Owners.h"

#include "BoundedText.h"

bool RegistryKey::OpenForReading(HKEY root, const char* subKey) {
    // Closing first means a failed open leaves no key held, not the previous one.
    Close();
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    m_key = key;
    return true;
}

void RegistryKey::Close() {
    if (m_key != nullptr)
        RegCloseKey(m_key);
    // The null makes a second Close harmless.
    m_key = nullptr;
}

bool RegistryKey::ReadText(const char* name, char* text, size_t cap) const {
    if (m_key == nullptr || cap == 0)
        return false;
    char stored[MAX_PATH + 1];
    DWORD type = 0;
    DWORD size = sizeof stored;
    if (RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // The stored bytes may lack their terminator: only the bytes read count.
    size_t length = BoundedLength(stored, size);
    // One byte must remain for the terminator: with cap 260, 259 characters pass and 260 are
    // refused. The second test keeps the write below inside stored when all 261 bytes are text.
    if (length >= cap || length >= sizeof stored)
        return false;
    stored[length] = '\0';
    return CopyText(text, cap, stored);
}

bool RegistryKey::ReadNumber(const char* name, DWORD* number) const {
    if (m_key == nullptr)
        return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return false;
    *number = value;
    return true;
}
