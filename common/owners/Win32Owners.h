// Owners of the kernel objects the programs open: each closes its handle when it goes, on every
// path. Window handles are not owned here: the window manager ends windows.
#pragma once

#include <windows.h>

#include <cstddef>
#include <utility>

// One open kernel file handle.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(FileHandle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            Close();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }
    void Close() {
        if (IsValid())
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// One open registry key.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(RegistryKey&& other) noexcept : m_key(std::exchange(other.m_key, nullptr)) {}
    RegistryKey& operator=(RegistryKey&& other) noexcept {
        if (this != &other) {
            Close();
            m_key = std::exchange(other.m_key, nullptr);
        }
        return *this;
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens an existing root\subKey with the given access; false (and nothing held) when it
    // cannot be opened.
    bool Open(HKEY root, const char* subKey, REGSAM access);
    bool OpenForReading(HKEY root, const char* subKey) { return Open(root, subKey, KEY_READ); }
    // Opens root\subKey for reading and writing, creating it and every missing key on the way.
    bool Create(HKEY root, const char* subKey);
    bool IsOpen() const { return m_key != nullptr; }
    HKEY Get() const { return m_key; }
    void Close();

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
    HKEY m_key = nullptr;
};
