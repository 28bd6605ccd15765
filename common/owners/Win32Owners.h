// Owners of the kernel objects, registry keys, GDI objects and device contexts the programs open:
// each closes what it holds when it goes, on every path. One template does the owning; a traits
// type says, for each kind of handle, which value holds nothing and how one is closed. Window
// handles are not owned here: the window manager ends windows.
#pragma once

#include <windows.h>

#include <cstddef>
#include <utility>

// One owned handle of the kind Traits describes. Traits gives
//   Handle              the handle's type,
//   Invalid()           the value an owner of nothing holds (static),
//   IsValid(handle)     whether handle is one to close (static),
//   Close(handle)       how it is closed (called only for a valid handle).
// Where closing needs more than the handle (the window a device context came from, the library
// that handed the handle out), Traits holds that and the owner keeps it beside the handle: it goes
// with the handle when the owner is moved, and Reset keeps it. Traits without state cost nothing.
// Move-only: the handle goes with the owner it is moved to; the moved-from owner holds nothing.
template <class Traits> class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : m_handle(handle) {}
    // An owner of nothing yet, that closes what it comes to hold as traits says.
    explicit UniqueHandle(const Traits& traits) : m_traits(traits) {}
    UniqueHandle(Handle handle, const Traits& traits) : m_traits(traits), m_handle(handle) {}
    ~UniqueHandle() { Close(); }
    UniqueHandle(UniqueHandle&& other) noexcept
        : m_traits(other.m_traits), m_handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Close();
            m_traits = other.m_traits;
            m_handle = other.Release();
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    bool IsValid() const { return Traits::IsValid(m_handle); }
    Handle Get() const { return m_handle; }
    // Gives the handle up without closing it; the owner then holds nothing.
    Handle Release() { return std::exchange(m_handle, Traits::Invalid()); }
    // Closes what is held and holds handle instead.
    void Reset(Handle handle) {
        Handle old = std::exchange(m_handle, handle);
        if (Traits::IsValid(old))
            m_traits.Close(old);
    }
    void Close() { Reset(Traits::Invalid()); }
    // Closes what is held and gives the place where a call that opens a handle stores it; the
    // owner holds whatever that call leaves there.
    Handle* Receive() {
        Close();
        return &m_handle;
    }

private:
    [[no_unique_address]] Traits m_traits;
    Handle m_handle = Traits::Invalid();
};

// A file opened by CreateFile: INVALID_HANDLE_VALUE when it failed. Null never names one either.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle handle) {
        return handle != INVALID_HANDLE_VALUE && handle != nullptr;
    }
    static void Close(Handle handle) { CloseHandle(handle); }
};

// A process, thread, file mapping, event or duplicated handle: null when the call failed.
// INVALID_HANDLE_VALUE is the current process's pseudo handle, never one to close.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle handle) {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }
    static void Close(Handle handle) { CloseHandle(handle); }
};

// A search started by FindFirstFile.
struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle handle) { return handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { FindClose(handle); }
};

// A watch started by FindFirstChangeNotification.
struct ChangeNotificationTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle handle) {
        return handle != INVALID_HANDLE_VALUE && handle != nullptr;
    }
    static void Close(Handle handle) { FindCloseChangeNotification(handle); }
};

// A view made by MapViewOfFile.
struct MappedViewTraits {
    using Handle = const void*;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle view) { return view != nullptr; }
    static void Close(Handle view) { UnmapViewOfFile(view); }
};

// A module loaded by LoadLibrary. An owner of nothing is made at compile time, so that one can be
// part of a program's state that is there before any code runs.
struct ModuleHandleTraits {
    using Handle = HMODULE;
    static constexpr Handle Invalid() { return nullptr; }
    static bool IsValid(Handle module) { return module != nullptr; }
    static void Close(Handle module) { FreeLibrary(module); }
};

// A registry key opened or created below a root.
struct RegistryKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle key) { return key != nullptr; }
    static void Close(Handle key) { RegCloseKey(key); }
};

// Memory of GlobalAlloc's.
struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle memory) { return memory != nullptr; }
    static void Close(Handle memory) { GlobalFree(memory); }
};

// A pen, brush or bitmap made by GDI (the program that made it deletes it; a control shown a
// bitmap only uses it). It is deleted only once no device context holds it selected.
template <class Object> struct GdiObjectTraits {
    using Handle = Object;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle object) { return object != nullptr; }
    static void Close(Handle object) { DeleteObject(object); }
};

// A device context made by CreateCompatibleDC.
struct MemoryDCTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle dc) { return dc != nullptr; }
    static void Close(Handle dc) { DeleteDC(dc); }
};

// A device context that GetDC or GetWindowDC gave for window (null: the screen); it goes back to
// that window.
struct WindowDCTraits {
    using Handle = HDC;
    HWND window = nullptr;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle dc) { return dc != nullptr; }
    void Close(Handle dc) const { ReleaseDC(window, dc); }
};

using FileHandle = UniqueHandle<FileHandleTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;
using ProcessHandle = UniqueHandle<KernelHandleTraits>;
using ThreadHandle = UniqueHandle<KernelHandleTraits>;
using MappingHandle = UniqueHandle<KernelHandleTraits>;
using EventHandle = UniqueHandle<KernelHandleTraits>;
using ChangeNotificationHandle = UniqueHandle<ChangeNotificationTraits>;
using MappedView = UniqueHandle<MappedViewTraits>;
using ModuleHandle = UniqueHandle<ModuleHandleTraits>;
// A bare key, for calls that RegistryKey does not wrap; RegistryKey holds one.
using RegistryKeyHandle = UniqueHandle<RegistryKeyTraits>;
using GlobalMemory = UniqueHandle<GlobalMemoryTraits>;
using BitmapHandle = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using PenHandle = UniqueHandle<GdiObjectTraits<HPEN>>;
using BrushHandle = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using MemoryDC = UniqueHandle<MemoryDCTraits>;
using WindowDC = UniqueHandle<WindowDCTraits>;

// The device context of window's client area (null: of the screen), owned.
inline WindowDC ClientDC(HWND window) {
    return WindowDC(GetDC(window), WindowDCTraits{window});
}

// One object selected into a device context for as long as this lives; the object it replaced is
// selected again when it goes. Declared after the owner of the object, so that the object is out
// of the device context before it is deleted.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object)
        : m_dc(dc), m_previous(dc != nullptr && object != nullptr ? SelectObject(dc, object)
                                                                  : nullptr) {}
    ~SelectedObject() {
        if (IsSelected())
            SelectObject(m_dc, m_previous);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    // False when the object could not be selected.
    bool IsSelected() const { return m_previous != nullptr && m_previous != HGDI_ERROR; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// The process and thread handles that CreateProcess hands back, owned together.
struct StartedProcess {
    StartedProcess() = default;
    explicit StartedProcess(const PROCESS_INFORMATION& started)
        : process(started.hProcess), thread(started.hThread) {}

    ProcessHandle process;
    ThreadHandle thread;
};

// One open registry key and the reads and writes of its values.
class RegistryKey {
public:
    // Opens an existing root\subKey with the given access; false (and nothing held) when it
    // cannot be opened. status, when given, receives the registry's answer (ERROR_SUCCESS when
    // the key is open, ERROR_FILE_NOT_FOUND when there is no such key).
    bool Open(HKEY root, const char* subKey, REGSAM access, LONG* status = nullptr);
    bool OpenForReading(HKEY root, const char* subKey) { return Open(root, subKey, KEY_READ); }
    // Opens root\subKey for reading and writing, creating it and every missing key on the way.
    bool Create(HKEY root, const char* subKey);
    bool IsOpen() const { return m_key.IsValid(); }
    HKEY Get() const { return m_key.Get(); }
    void Close() { m_key.Close(); }

    // Reads the text value name into text (capacity cap). Only REG_SZ values whose text and
    // terminator fit are taken; the stored bytes need not carry their terminator. False when
    // the value is missing, of another type or too long: text is then not changed.
    bool ReadText(const char* name, char* text, size_t cap) const;
    // Reads the 4-byte number value name into number. False when the value is missing or not a
    // REG_DWORD: number is then not changed.
    bool ReadNumber(const char* name, DWORD* number) const;
    bool WriteText(const char* name, const char* text) const;
    bool WriteNumber(const char* name, DWORD number) const;

private:
    RegistryKeyHandle m_key;
};
