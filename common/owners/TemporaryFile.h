// The owners of one temporary file and of one temporary folder, and the system's temporary folder.
#pragma once

#include "Win32Owners.h"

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
    // Makes a new, empty file named after the file at path, "<path>.~<4 hex digits>", in its
    // folder, for a copy of that file that is opened by its name: a run after one that was killed
    // finds what it left there by that name (RemoveLeftAfter). False when none can be made or
    // the name does not fit: nothing is then held.
    bool CreateNamedAfter(const char* path);

    bool IsHeld() const { return m_path[0] != '\0'; }
    // The file's full path; empty when nothing is held.
    const char* Path() const { return m_path; }

    // Takes over the file at path, which this run made by other means, to be deleted like one
    // made here. False when path does not fit: nothing is then held.
    bool Adopt(const char* path);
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

// Deletes every file that TemporaryFile::CreateNamedAfter(path) made and no one holds open: what a
// killed run left. Only a caller that holds path, shared with no one, or knows that nothing else
// works on it, may call it.
void RemoveLeftAfter(const char* path);

// One file made under a unique name ("<prefix><4 hex digits>.tmp", prefix at most three
// characters), or under its real name where nothing has that name yet, and held open from then
// on, for reading and writing through Handle(), shared with no one: the system deletes it when its
// handle closes, also when the process is killed, unless it took its real name first or was kept
// under it. Nothing can open it by its name meanwhile (Windows refuses to open a file that is to
// be deleted), so everything done to it goes through the handle. Move-only.
class HeldTemporaryFile {
public:
    HeldTemporaryFile() = default;
    ~HeldTemporaryFile() { Delete(); }
    HeldTemporaryFile(HeldTemporaryFile&& other) noexcept;
    HeldTemporaryFile& operator=(HeldTemporaryFile&& other) noexcept;
    HeldTemporaryFile(const HeldTemporaryFile&) = delete;
    HeldTemporaryFile& operator=(const HeldTemporaryFile&) = delete;

    // Makes a new, empty file in folder. False when none can be made: nothing is then held.
    // A file held before is deleted first.
    bool Create(const char* folder, const char* prefix);
    // Makes the new, empty file path under that name, which nothing may have yet, to be kept
    // there by Keep. False when it cannot be made: GetLastError tells why (ERROR_FILE_EXISTS when
    // the name is taken), and nothing is held. A file held before is deleted first.
    bool CreateNamed(const char* path);

    bool IsHeld() const { return m_file.IsValid(); }
    // The open file; INVALID_HANDLE_VALUE when nothing is held. It stays this owner's.
    HANDLE Handle() const { return m_file.Get(); }
    // The file's full path while it is held; empty when nothing is held.
    const char* Path() const { return m_path; }

    // Gives the file the name target (replacing a file of that name when replace), with
    // attributes (0: as they are), and closes it: it is then no longer this owner's. False when
    // it cannot be renamed: GetLastError tells why, and the file stays this owner's, to go as
    // before.
    bool Commit(const char* target, bool replace, DWORD attributes = 0);
    // Keeps a file made by CreateNamed under its name, with attributes (0: as they are), and
    // closes it: it is then no longer this owner's. False when it cannot be kept: GetLastError
    // tells why, and the file stays this owner's, to go as before.
    bool Keep(DWORD attributes = 0);
    // Closes the file, which the system then deletes; nothing is held afterwards.
    void Delete();

private:
    char m_path[MAX_PATH] = {};
    FileHandle m_file;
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

    // Takes over the folder at path (ending in a backslash), which a run before left behind,
    // to be deleted like one made here. False when path does not fit: nothing is then held.
    bool Adopt(const char* path);
    // Leaves the folder and what it holds where they are when the owner goes.
    void Keep() { m_path[0] = '\0'; }

    // Deletes the files in the folder and the folder now; nothing is held afterwards, also when
    // something could not be deleted.
    void Delete();

private:
    char m_path[MAX_PATH] = {};
};
