/*
 * Reads machine-wide registry values into caller buffers. ReadSetupDirectory builds the key path
 * and passes it to ReadMachineString, which clears the output first so that a failed read leaves
 * no old text.
 */
#include "SetupKeys.h"

#include "BoundedText.h"
#include "RegistryLayout.h"
#include "Win32Owners.h"

#include <windows.h>

bool ReadMachineString(const char* key, const char* name, char* text, size_t cap) {
    ClearText(text, cap);
    RegistryKey opened;
    if (!opened.OpenForReading(HKEY_LOCAL_MACHINE, key))
        return false;
    char stored[MAX_PATH];
    DWORD size = sizeof stored;
    // A value larger than the 260-byte buffer makes the query fail, and text stays empty.
    if (RegQueryValueExA(opened.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(stored),
                         &size) != ERROR_SUCCESS)
        return false;
    // The stored bytes need not end in a terminator: only those read count, at most 259.
    const size_t read = size < sizeof stored ? size : sizeof stored;
    const size_t length = BoundedLength(stored, read);
    const bool whole = length < sizeof stored;
    // 260 bytes without a terminator give length 260: 259 are copied, but the result is false.
    return AppendTextN(text, cap, stored, whole ? length : sizeof stored - 1) && whole;
}

bool ReadSetupDirectory(const char* id, char* text, size_t cap) {
    char key[MAX_PATH];
    if (!CopyText(key, sizeof key, registry::kSetupRoot) || !AppendText(key, sizeof key, "\\") ||
        !AppendText(key, sizeof key, id)) {
        ClearText(text, cap);
        return false;
    }
    return ReadMachineString(key, registry::kSetupDirectoryValue, text, cap);
}
