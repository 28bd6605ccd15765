#include "SystemSettings.h"

#include "BoundedText.h"
#include "SetupKeys.h"
#include "core/BuildSettings.h"

#include <windows.h>

#include <cstdio>

// A value cut to 259 characters is taken as it was read, as every value the installer reads.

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
    // Never cut: the callers' buffers are MAX_PATH, as text is.
    (void)CopyText(folder, cap, text);
}

void FindGameFolder(char* folder, size_t cap) {
    ClearText(folder, cap);
    for (const char* key : kDependencyKeys) {
        ReadSetupDirectory(key, folder, cap);
        if (folder[0] == '\0')
            ReadMachineString(key, registry::kGamePathValue, folder, cap);
        if (folder[0] != '\0')
            return;
    }
}
