/*
 * Finds the built library relative to the running test program, reads its export names and
 * resolves the entry points the tests call. TestedEntryPoints.inc is expanded once for the
 * members, once for the lookups and once for the check in Complete(), so a name added there
 * reaches all three.
 */
#include "LoadedLibrary.h"

std::string BuiltLibraryPath(const char* relative) {
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    // A result equal to the buffer size means a truncated path; like a failure (0), it gives an
    // empty path.
    std::string path(exe, n < sizeof exe ? n : 0);
    // C:\out\tests\t.exe becomes C:\out\tests, then C:\out.
    for (int up = 0; up < 2; ++up) { // the program's file, then the tests' folder
        size_t slash = path.find_last_of('\\');
        path.resize(slash == std::string::npos ? 0 : slash);
    }
    return path + "\\" + relative;
}

LoadedLibrary::LoadedLibrary(const std::string& path) : m_module(LoadLibraryA(path.c_str())) {}

// Needs a loaded module, since the headers are read from its mapped image, where an RVA is simply
// an offset from the base. Exports by ordinal alone have no name and do not appear.
std::vector<std::string> LoadedLibrary::ExportNames() const {
    std::vector<std::string> names;
    const BYTE* base = reinterpret_cast<const BYTE*>(m_module.Get());
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0)
        return names;
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    return names;
}

OrvfftpApi::OrvfftpApi(const LoadedLibrary& library) {
#define ORVFFTP_API_ENTRY(name) name = library.Find<PFN_##name>(#name);
#include "TestedEntryPoints.inc"
#undef ORVFFTP_API_ENTRY
}

bool OrvfftpApi::Complete() const {
    bool complete = true;
#define ORVFFTP_API_ENTRY(name) complete = complete && name != nullptr;
#include "TestedEntryPoints.inc"
#undef ORVFFTP_API_ENTRY
    return complete;
}
