// The built Orvfftp.dll loaded into the test process as a program loads it: LoadLibraryA by full
// path and GetProcAddress by plain name.
#pragma once

#include "OrvfftpApi.h"
#include "Win32Owners.h"

#include <windows.h>

#include <string>
#include <vector>

// The full path of a file below the folder of the libraries, which holds the tests' folder:
// relative "Orvfftp.dll" or "incomplete\\Orvfftp.dll".
std::string BuiltLibraryPath(const char* relative);

// Owns one loaded module; frees it when it goes.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path);

    bool IsLoaded() const { return m_module.IsValid(); }

    // The entry point name as type F, or null when the library does not export it.
    template <class F> F Find(const char* name) const {
        FARPROC proc = GetProcAddress(m_module.Get(), name);
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
    }

    // The names in the module's export directory.
    std::vector<std::string> ExportNames() const;

private:
    ModuleHandle m_module;
};

// The entry points the tests call, resolved from one loaded library, each under its own name.
struct OrvfftpApi {
    explicit OrvfftpApi(const LoadedLibrary& library);
    // True when every entry point below was found.
    bool Complete() const;

#define ORVFFTP_API_ENTRY(name) PFN_##name name = nullptr;
#include "TestedEntryPoints.inc"
#undef ORVFFTP_API_ENTRY
};
