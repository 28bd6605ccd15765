/*
 * Makes files and folders under names that were free and removes them again unless their owner is
 * told to let go. TemporaryFile and TemporaryFolder go by their path: an empty m_path means
 * nothing is held, and deletion is done by name. HeldTemporaryFile goes by its open handle
 * instead, and its path is cleared whenever the handle is given up. Making or adopting something
 * first deletes what was held, so an owner answers for one item at a time. RemoveLeftAfter finds
 * by their pattern the files that CreateNamedAfter made and no owner lived to delete.
 */
#include "TemporaryFile.h"

#include "BoundedText.h"
#include "FileCalls.h"
#include "Text.h"
#include "Win32Owners.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Clears the read-only bit that would keep a file from being deleted, then deletes it.
void DeleteWritable(const char* path) {
    // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing file would
    // pass for a read-only one.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        files::SetAttributes(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    files::Delete(path);
}

} // namespace

bool GetTemporaryFolder(char* folder, size_t cap) {
    ClearText(folder, cap);
    char found[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof found, found);
    // GetTempPath returns 0 on failure and the size it needs when the buffer is too small; in both
    // cases found holds no usable path.
    if (length == 0 || length >= sizeof found)
        return false;
    if (!CopyText(folder, cap, found)) {
        ClearText(folder, cap);
        return false;
    }
    return true;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept {
    CopyWhole(m_path, other.m_path);
    // The source must forget the path, or its destructor would delete the file that now belongs
    // here.
    other.Keep();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        // The path is the only record of the old file, so it is deleted before the path is
        // overwritten. The test for self-assignment keeps this from deleting the very file being
        // moved.
        Delete();
        CopyWhole(m_path, other.m_path);
        other.Keep();
    }
    return *this;
}

bool TemporaryFile::Create(const char* folder, const char* prefix) {
    Delete();
    // GetTempFileName writes at most MAX_PATH characters, the size of m_path.
    return files::CreateTempName(folder, prefix, m_path);
}

bool TemporaryFile::CreateInTemporaryFolder(const char* prefix) {
    // Done here as well as in Create, so that nothing is held when the temporary folder cannot be
    // learned.
    Delete();
    char folder[MAX_PATH + 1];
    return GetTemporaryFolder(folder, sizeof folder) && Create(folder, prefix);
}

namespace {

constexpr char kNamedAfterMark[] = ".~";
constexpr size_t kNamedAfterDigits = 4;

// True when name is "<base>.~<4 hex digits>".
bool IsNamedAfter(const char* name, const char* base) {
    const size_t baseLength = std::strlen(base);
    const size_t markLength = sizeof kNamedAfterMark - 1;
    // The length is tested first, which keeps the later offsets inside name. For base "a.txt" it
    // must be 5 + 2 + 4 = 11, as in "a.txt.~0F3C". The base is compared without regard to case, as
    // Windows compares file names.
    if (std::strlen(name) != baseLength + markLength + kNamedAfterDigits ||
        _strnicmp(name, base, baseLength) != 0 ||
        std::strncmp(name + baseLength, kNamedAfterMark, markLength) != 0)
        return false;
    for (size_t i = baseLength + markLength; name[i] != '\0'; ++i) {
        if (HexValue(name[i]) < 0)
            return false;
    }
    return true;
}

} // namespace

bool TemporaryFile::CreateNamedAfter(const char* path) {
    Delete();
    // Names are tried from a start that differs between processes and runs; CREATE_NEW makes
    // the file or fails, so two owners never share one.
    const unsigned long start = (GetCurrentProcessId() << 8) ^ GetTickCount();
    // As many attempts as four hex digits have values: from FFFE the names go on with FFFF, 0000,
    // 0001, so each is tried once before giving up.
    constexpr unsigned kAttempts = 0x10000;
    for (unsigned i = 0; i < kAttempts; ++i) {
        char name[MAX_PATH];
        int n = std::snprintf(name, sizeof name, "%s%s%04lX", path, kNamedAfterMark,
                              (start + i) & 0xFFFFul);
        // snprintf returns the length the whole name would have. With six characters added, a path
        // of up to 253 characters fits; a longer one is refused rather than cut.
        if (n < 0 || static_cast<size_t>(n) >= sizeof name)
            return false;
        FileHandle made(files::Create(name, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
        if (made.IsValid()) {
            static_assert(sizeof m_path == sizeof name);
            // The handle closes on return and the file stays, owned by its path alone, so that it
            // can then be opened by name.
            CopyWhole(m_path, name);
            return true;
        }
        // Only a taken name is worth another attempt; any other error ends the search at once.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

void RemoveLeftAfter(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    // The length includes the backslash: for "C:\d\a.txt" it is 5, and path + 5 is "a.txt".
    // Without a backslash it is 0 and the whole path is the name.
    const size_t folderLength = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    char pattern[MAX_PATH];
    // The pattern is wider than wanted, matching path itself and "a.txt.bak" too; IsNamedAfter
    // narrows it below.
    if (!CopyText(pattern, sizeof pattern, path) || !AppendText(pattern, sizeof pattern, "*"))
        return;
    WIN32_FIND_DATAA data;
    FindHandle find(FindFirstFileA(pattern, &data));
    if (!find.IsValid())
        return;
    do {
        // The search yields bare names, so the folder part of path is put in front again. The
        // buffer starts empty because both parts are appended.
        char file[MAX_PATH] = "";
        // A file someone still holds open is refused: it is that one's.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            IsNamedAfter(data.cFileName, path + folderLength) &&
            AppendTextN(file, sizeof file, path, folderLength) &&
            AppendText(file, sizeof file, data.cFileName))
            DeleteWritable(file);
    } while (FindNextFileA(find.Get(), &data));
}

bool TemporaryFile::Adopt(const char* path) {
    Delete();
    if (path == nullptr || !CopyText(m_path, sizeof m_path, path)) {
        // Whatever a failed copy left must not stay, since Delete would take it for the path of a
        // held file.
        m_path[0] = '\0';
        return false;
    }
    return true;
}

bool TemporaryFile::MoveTo(const char* target, DWORD moveFlags) {
    if (!IsHeld()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!files::Move(m_path, target, moveFlags))
        return false;
    Keep();
    return true;
}

void TemporaryFile::Delete() {
    if (IsHeld()) {
        DeleteWritable(m_path);
    }
    // Forgets the path even when the deletion failed, so it is not tried again later.
    Keep();
}

HeldTemporaryFile::HeldTemporaryFile(HeldTemporaryFile&& other) noexcept
    : m_file(std::move(other.m_file)) {
    CopyWhole(m_path, other.m_path);
    other.m_path[0] = '\0';
}

HeldTemporaryFile& HeldTemporaryFile::operator=(HeldTemporaryFile&& other) noexcept {
    if (this != &other) {
        Delete();
        CopyWhole(m_path, other.m_path);
        m_file = std::move(other.m_file);
        other.m_path[0] = '\0';
    }
    return *this;
}

bool HeldTemporaryFile::Create(const char* folder, const char* prefix) {
    Delete();
    m_file.Reset(files::CreateHeldTemp(folder, prefix, m_path));
    // Keeps path and handle in step: a path without a valid handle would name a file that is not
    // held.
    if (!m_file.IsValid())
        m_path[0] = '\0';
    return IsHeld();
}

bool HeldTemporaryFile::CreateNamed(const char* path) {
    Delete();
    // Copied before the file is made, so a path that does not fit fails with nothing created.
    if (!CopyText(m_path, sizeof m_path, path)) {
        m_path[0] = '\0';
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // Delete above has already emptied m_file, so Reset closes nothing that could change the last
    // error of a failed creation.
    m_file.Reset(files::CreateHeldNamed(path));
    if (!m_file.IsValid())
        m_path[0] = '\0';
    return IsHeld();
}

bool HeldTemporaryFile::Commit(const char* target, bool replace, DWORD attributes) {
    if (!IsHeld()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!files::NameHeld(m_file.Get(), target, replace, attributes))
        return false;
    // Closing comes only after the renaming succeeded; closed earlier, the file would be deleted.
    // After a failure the handle stays open and the file is still bound to go.
    m_file.Close();
    m_path[0] = '\0';
    return true;
}

bool HeldTemporaryFile::Keep(DWORD attributes) {
    if (!IsHeld()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!files::KeepHeld(m_file.Get(), attributes))
        return false;
    m_file.Close();
    m_path[0] = '\0';
    return true;
}

void HeldTemporaryFile::Delete() {
    m_file.Close(); // the system deletes the file as its handle closes
    m_path[0] = '\0';
}


TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept {
    CopyWhole(m_path, other.m_path);
    other.m_path[0] = '\0';
}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept {
    if (this != &other) {
        Delete();
        CopyWhole(m_path, other.m_path);
        other.m_path[0] = '\0';
    }
    return *this;
}

bool TemporaryFolder::Create(const char* parent, const char* prefix) {
    Delete();
    // Names are tried from a start that differs between processes and runs; CreateDirectory
    // either makes the folder or fails, so two owners never share one.
    const unsigned long start = (GetCurrentProcessId() << 16) ^ GetTickCount();
    // Tries consecutive numbers, far fewer than eight digits allow. Process 0x12 at tick 0x345
    // starts with 00120345.
    constexpr unsigned kAttempts = 1000;
    for (unsigned i = 0; i < kAttempts; ++i) {
        char name[MAX_PATH];
        int n = std::snprintf(name, sizeof name, "%s%s%08lX.tmp", parent, prefix,
                              (start + i) & 0xFFFFFFFFul);
        // The name may have at most 258 characters, which leaves room for the backslash and the
        // terminator in 260.
        if (n < 0 || static_cast<size_t>(n) + 1 >= sizeof name)
            return false; // no room for the trailing backslash
        if (files::CreateFolder(name)) {
            // name and its backslash fit m_path, which is as large as name: checked above.
            static_assert(sizeof m_path == sizeof name);
            (void)CopyText(m_path, sizeof m_path, name);
            (void)AppendText(m_path, sizeof m_path, "\\");
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

bool TemporaryFolder::CreateInTemporaryFolder(const char* prefix) {
    Delete();
    char folder[MAX_PATH + 1];
    return GetTemporaryFolder(folder, sizeof folder) && Create(folder, prefix);
}

bool TemporaryFolder::Adopt(const char* path) {
    Delete();
    const size_t length = path == nullptr ? 0 : std::strlen(path);
    // Delete appends "*" and file names straight to m_path. Without the closing backslash,
    // "C:\T\x" would become "C:\T\x*" and match files in the parent folder. A null path counts as
    // empty and is refused before its last character is looked at.
    if (length == 0 || path[length - 1] != '\\' || !CopyText(m_path, sizeof m_path, path)) {
        m_path[0] = '\0';
        return false;
    }
    return true;
}

void TemporaryFolder::Delete() {
    if (!IsHeld())
        return;
    char pattern[MAX_PATH + 2];
    if (CopyText(pattern, sizeof pattern, m_path) && AppendText(pattern, sizeof pattern, "*")) {
        WIN32_FIND_DATAA data;
        // Lives in this inner block so that the search is closed before RemoveFolder; an open
        // search can keep the folder from going.
        FindHandle find(FindFirstFileA(pattern, &data));
        if (find.IsValid()) {
            do {
                char file[MAX_PATH];
                // The directory test also passes over the "." and ".." entries.
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    CopyText(file, sizeof file, m_path) &&
                    AppendText(file, sizeof file, data.cFileName))
                    DeleteWritable(file);
            } while (FindNextFileA(find.Get(), &data));
        }
    }
    files::RemoveFolder(m_path);
    m_path[0] = '\0';
}
