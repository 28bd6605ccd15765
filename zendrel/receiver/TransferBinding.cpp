#include "TransferBinding.h"

#include "RegistryLayout.h"
#include "OrvfftpApi.h"
#include "ResultCodes.h"
#include "TransferEntryPoints.h"
#include "TransferLibraryFile.h"
#include "Win32Owners.h"

namespace {

// The library's file as the load-error texts spell it; file names compare ignoring case.
constexpr const char* kLibraryFile = "Orvfftp.DLL";

struct TransferBindingState {
    // On the wizard path the library stays loaded until the process ends: when the program's
    // statics go, the library is given up, not freed. UnloadTransferLibrary frees it.
    ~TransferBindingState() { library.Release(); }

    char libraryPath[MAX_PATH] = {};
    ModuleHandle library;
    int32_t useCount = 0;
    int32_t loadStatus = TRANSFER_LOAD_OK;
    FARPROC entries[transfer::kEntryPointCount] = {};
};

// Made before any code runs, so that a call from another static's making finds it.
constinit TransferBindingState g_binding;

} // namespace

const char* GetTransferLibraryPath() {
    RegistryKey key;
    if (!key.OpenForReading(HKEY_LOCAL_MACHINE, registry::kProductSetupKey))
        return g_binding.libraryPath;
    char folder[sizeof g_binding.libraryPath];
    // A folder that leaves no room for the file name counts as no library at all.
    if (!key.ReadText(registry::kSetupDirectoryValue, folder, sizeof folder))
        folder[0] = '\0';
    TransferLibraryPathIn(folder, kLibraryFile, g_binding.libraryPath,
                          sizeof g_binding.libraryPath);
    return g_binding.libraryPath;
}

uint32_t GetDownloaderLanguage() {
    DWORD language = 0;
    RegistryKey key;
    if (key.OpenForReading(HKEY_LOCAL_MACHINE, registry::kDownloaderSettingsKey))
        key.ReadNumber(registry::kLanguageValue, &language);
    return language;
}

bool LoadTransferLibrary() {
    if (g_binding.useCount++ != 0)
        return true;
    g_binding.loadStatus = TRANSFER_LOAD_OK;
    const char* path = GetTransferLibraryPath();
    g_binding.library.Reset(LoadTransferLibraryFile(path));
    if (!g_binding.library.IsValid()) {
        g_binding.loadStatus = TRANSFER_LOAD_NOT_FOUND;
        return false;
    }
    if (!ResolveTransferEntryPoints()) {
        g_binding.loadStatus = TRANSFER_LOAD_MISSING_ENTRY;
        return false;
    }
    if (auto start = TransferEntryFunction<PFN_StartNetGravityAdProcessing>(
            ENTRY_StartNetGravityAdProcessing))
        start();
    return true;
}

bool ResolveTransferEntryPoints() {
    bool all = true;
    for (size_t i = 0; i < transfer::kEntryPointCount; ++i) {
        g_binding.entries[i] =
            g_binding.library.IsValid()
                ? GetProcAddress(g_binding.library.Get(), transfer::kEntryPointNames[i])
                : nullptr;
        all = all && g_binding.entries[i] != nullptr;
    }
    return all;
}

void ClearTransferEntryPoints() {
    for (FARPROC& entry : g_binding.entries)
        entry = nullptr;
}

void UnloadTransferLibrary() {
    if (--g_binding.useCount == 0) {
        if (auto stop = TransferEntryFunction<PFN_StopNetGravityAdProcessing>(
                ENTRY_StopNetGravityAdProcessing))
            stop();
        g_binding.library.Close();
        ClearTransferEntryPoints();
    }
    if (g_binding.useCount < 0)
        g_binding.useCount = 0;
}

void ShowTransferLoadError(HWND owner) {
    MessageBoxA(owner, TransferLoadErrorText(GetDownloaderLanguage(), g_binding.loadStatus),
                kTransferErrorCaption, MB_OK);
}

FARPROC TransferEntryAddress(TransferEntry entry) {
    return entry < transfer::kEntryPointCount ? g_binding.entries[entry] : nullptr;
}
