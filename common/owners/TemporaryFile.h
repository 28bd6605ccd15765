// The owner of one temporary file, and the system's temporary folder.
#pragma once

#include <windows.h>

#include <cstddef>

// Puts the system's temporary folder, ending in its backslash, into folder (capacity cap). False
// (folder empty) when it cannot be learned or does not fit.
bool GetTemporaryFolder(char* folder, size_t cap);

// One file made under a unique name ("<prefix><number>.tmp", prefix at most three characters) and
// deleted when its owner goes, unless it was moved away or kept. Move-only.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { Delete(); }
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes a new, empty file in folder. False when no name can be had: nothing is then held.
    // A file held before is deleted first.
    bool Create(const char* folder, const char* prefix);
    // The same in the system's temporary folder.
    bool CreateInTemporaryFolder(const char* prefix);

    bool IsHeld() const { return m_path[0] != '\0'; }
    // The file's full path; empty when nothing is held.
    const char* Path() const { return m_path; }

    // Renames the file to target (MoveFileEx with moveFlags); it is then no longer this owner's.
    // False when it cannot be moved: GetLastError tells why, and the file stays this owner's.
    bool MoveTo(const char* target, DWORD moveFlags);
    // Leaves the file where it is when the owner goes.
    void Keep() { m_path[0] = '\0'; }
    // Deletes the file now; nothing is held afterwards.
    void Delete();

private:
    char m_path[MAX_PATH] = {};
};
