/*
 * Both functions work on one static buffer: GetGameFolder refills it and returns its address, so a
 * pointer kept from an earlier call shows the latest text, while CopyGameFolder gives the caller a
 * copy of its own.
 */
#include "GameFolder.h"

#include "BoundedText.h"
#include "RegistryLayout.h"
#include "Win32Owners.h"

#include <windows.h>

namespace {

constexpr char kFallbackFolder[] = "C:\\kelbrin\\gorvath";
constexpr const char* kNotInstalledText =
    "You need to have Gorvath installed to use Trazzle for Gorvath";
constexpr const char* kNotInstalledCaption =
    "Program not installed - all files will be placed in C:\\Kelbrin\\Gorvath";

char g_gameFolder[kGameFolderCapacity];

} // namespace

const char* GetGameFolder() {
    RegistryKey key;
    if (key.OpenForReading(HKEY_LOCAL_MACHINE, registry::kGameKey)) {
        key.ReadText(registry::kGamePathValue, g_gameFolder, sizeof g_gameFolder);
        return g_gameFolder;
    }
    // The box holds up the caller until it is dismissed, and comes again on each call while the
    // key does not open.
    MessageBoxA(GetFocus(), kNotInstalledText, kNotInstalledCaption, MB_OK);
    CopyWhole(g_gameFolder, kFallbackFolder);
    return g_gameFolder;
}

void CopyGameFolder(char* buffer) {
    // The game folder text has the capacity of the buffer: nothing is cut.
    (void)CopyText(buffer, kGameFolderCapacity, GetGameFolder());
}
