// The owners of one temporary file and of one temporary folder, and the system's temporary folder.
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

// One folder made under a unique name ("<prefix><8 hex digits>.tmp") and, when its owner goes,
// deleted together with the files in it: a private place for a file that must keep a name of its
// own choosing. Files only; the folder holds no folders. Move-only.
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    ~TemporaryFolder() { Delete(); }
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Makes a new, empty folder in parent (which ends in a backslash). A name that exists is
    // never taken over: the folder is created anew or not at all. False when none can be made:
    // nothing is then held. A folder held before is deleted first.
    bool Create(const char* parent, const char* prefix);
    // The same in the system's temporary folder.
    bool CreateInTemporaryFolder(const char* prefix);

    bool IsHeld() const { return m_path[0] != '\0'; }
    // The folder's full path, ending in a backslash; empty when nothing is held.
    const char* Path() const { return m_path; }

    // Deletes the files in the folder and the folder now; nothing is held afterwards, also when
    // something could not be deleted.
    void Delete();

private:
    char m_path[MAX_PATH] = {};
};
