// The run-time binding to the transfer library Orvfftp.dll: its path from the product's setup
// key, the reference-counted load and unload, and the table of its 114 entry points. The program
// is never linked to the library; a library that lacks any entry point is refused.
#pragma once

#include "TransferEntryIndex.h"

#include <windows.h>

#include <cstdint>

// The library path: HKEY_LOCAL_MACHINE\Software\Quenlar\Setup\Trazzle "Directory" followed by
// "\Orvfftp.DLL" (TransferLibraryFile.h). Unchanged when the key cannot be opened (empty unless an
// earlier call filled it); empty when the value cannot be read or is empty, or the whole path
// would not fit in 259 characters.
const char* GetTransferLibraryPath();

// HKEY_LOCAL_MACHINE\SOFTWARE\Orv\Trazzle\Downloader\Settings "Language"; 0 when missing.
uint32_t GetDownloaderLanguage();

// Adds one use. The first use loads the library from GetTransferLibraryPath and resolves every
// entry point; later uses only count. False when the first load failed (the load status says
// why); the use is counted all the same and must be matched by UnloadTransferLibrary.
bool LoadTransferLibrary();

// Looks up all entry points in the lookup order; true only when every one was found.
bool ResolveTransferEntryPoints();

// Forgets every entry point address.
void ClearTransferEntryPoints();

// Ends one use. The last one stops ad processing, frees the library and clears the table. The
// count never goes below 0.
void UnloadTransferLibrary();

// The load-error box (caption "Trazzle Error"), owned by owner.
void ShowTransferLoadError(HWND owner);

// The resolved address of one entry point, or null.
FARPROC TransferEntryAddress(TransferEntry entry);

// The resolved entry point as its own function type, or null.
template <typename Function> Function TransferEntryFunction(TransferEntry entry) {
    // Through the generic function pointer type, which converts to any other without warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(TransferEntryAddress(entry)));
}
