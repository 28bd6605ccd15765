#include "SystemSettings.h"

#include "BoundedText.h"
#include "Win32Owners.h"
#include "core/BuildSettings.h"
#include "core/RegistryEntries.h"

#include <windows.h>

#include <cstdio>

void ReadMachineString(const char* key, const char* name, char* text, size_t cap) {
    CopyText(text, cap, "");
    RegistryKey opened;
    if (!opened.OpenForReading(HKEY_LOCAL_MACHINE, key))
        return;
    char stored[MAX_PATH];
    DWORD size = sizeof stored;
    if (RegQueryValueExA(opened.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(stored),
                         &size) != ERROR_SUCCESS)
        return;
    // The stored bytes need not end in a terminator: only those read count, at most 259.
    AppendTextN(text, cap, stored, BoundedLength(stored, size < sizeof stored ? size : sizeof stored - 1));
}

void ReadSetupDirectory(const char* name, char* text, size_t cap) {
    char key[MAX_PATH];
    CopyText(key, sizeof key, kSetupKeyRoot);
    AppendText(key, sizeof key, name);
    ReadMachineString(key, "Directory", text, cap);
}

void GetDefaultProductFolder(char* folder, size_t cap) {
    ReadSetupDirectory(kProductId, folder, cap);
    if (folder[0] != '\0')
        return;
    char system[MAX_PATH];
    UINT length = GetSystemDirectoryA(system, sizeof system);
    char drive = length > 0 && length < sizeof system ? system[0] : '\\';
    if (drive == '\\')
        drive = 'C';
    char text[MAX_PATH];
    std::snprintf(text, sizeof text, "%c:\\%s", drive, kDefaultProductSubfolder);
    CopyText(folder, cap, text);
}

void FindGameFolder(char* folder, size_t cap) {
    CopyText(folder, cap, "");
    for (const char* key : kDependencyKeys) {
        ReadSetupDirectory(key, folder, cap);
        if (folder[0] == '\0')
            ReadMachineString(key, "Path", folder, cap);
        if (folder[0] != '\0')
            return;
    }
}
