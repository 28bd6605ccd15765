/*
 * Reads a file's version through three functions looked up in the system's version.dll at run
 * time. GetFileVersionText first writes the default text, then replaces it only if the library
 * loaded, all three functions were found and the file has fixed version information. Every failure
 * on the way therefore ends in the default. The library is loaded and released again within each
 * call.
 */
#include "FileVersion.h"

#include "BoundedText.h"
#include "Win32Owners.h"
#include "core/VersionText.h"

#include <windows.h>

#include <memory>
#include <new>

namespace {

using VersionInfoSizeFunction = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using VersionInfoFunction = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using QueryValueFunction = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

// version.dll from the system folder, by its full path: never one lying beside the program.
class SystemVersionLibrary {
public:
    // A step that fails leaves the function pointers null, and IsReady reports that instead of an
    // exception or error code.
    SystemVersionLibrary() {
        char path[MAX_PATH];
        UINT length = GetSystemDirectoryA(path, sizeof path);
        // GetSystemDirectoryA returns the size it needs when the buffer is too small, so a length
        // of sizeof path or more means that path was not filled.
        if (length == 0 || length >= sizeof path || !AppendText(path, sizeof path, "\\version.dll"))
            return;
        // With a full path, this flag makes the search for the DLL's own dependencies start in its
        // folder rather than the program's.
        m_module.Reset(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (!m_module.IsValid())
            return;
        m_size = reinterpret_cast<VersionInfoSizeFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_module.Get(), "GetFileVersionInfoSizeA")));
        m_info = reinterpret_cast<VersionInfoFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_module.Get(), "GetFileVersionInfoA")));
        m_query = reinterpret_cast<QueryValueFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_module.Get(), "VerQueryValueA")));
    }
    // The function pointers are valid only while this object's module stays loaded, so the object
    // is not copied.
    SystemVersionLibrary(const SystemVersionLibrary&) = delete;
    SystemVersionLibrary& operator=(const SystemVersionLibrary&) = delete;

    // Must be true before FixedInfo is called, which uses the pointers unchecked.
    bool IsReady() const { return m_size && m_info && m_query; }

    // The fixed file information of path; false when there is none.
    bool FixedInfo(const char* path, VS_FIXEDFILEINFO* fixed) const {
        DWORD ignored = 0;
        DWORD size = m_size(path, &ignored);
        if (size == 0)
            return false;
        std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
        if (!block || !m_info(path, 0, size, block.get()))
            return false;
        // The query for "\\" returns a pointer into block, not a separate allocation. The
        // structure is therefore copied out before block is freed on return.
        void* value = nullptr;
        UINT length = 0;
        if (!m_query(block.get(), "\\", &value, &length) || value == nullptr ||
            length < sizeof(VS_FIXEDFILEINFO))
            return false;
        *fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
        return true;
    }

private:
    ModuleHandle m_module;
    VersionInfoSizeFunction m_size = nullptr;
    VersionInfoFunction m_info = nullptr;
    QueryValueFunction m_query = nullptr;
};

} // namespace

void GetFileVersionText(const char* path, char* text, size_t cap) {
    // Callers' buffers hold any version text ("65535.65535.65535.65535").
    (void)CopyText(text, cap, kNoVersionText);
    SystemVersionLibrary library;
    VS_FIXEDFILEINFO fixed;
    // Each DWORD packs two numbers, high word first: 0x00010002 and 0x00030004 stand for 1.2.3.4.
    // fixed is uninitialised unless FixedInfo returned true.
    if (library.IsReady() && library.FixedInfo(path, &fixed))
        FormatVersionText(fixed.dwFileVersionMS, fixed.dwFileVersionLS, text, cap);
}
