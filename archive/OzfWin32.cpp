#include "OzfWin32.h"

#include "BoundedText.h"
#include "FileCalls.h"
#include "OzfMemberData.h"
#include "OzfNames.h"

#include <cstdio>
#include <cstring>

namespace ozf {

HANDLE OpenForSequentialRead(const char* path) {
    return files::Create(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
}

bool MakeTempBeside(const char* path, HeldTemporaryFile& temp) {
    char folder[kPathCapacity];
    if (!CopyText(folder, sizeof folder, path)) {
        temp.Delete();
        return false;
    }
    char* slash = std::strrchr(folder, '\\');
    if (slash != nullptr)
        slash[1] = '\0';
    else
        CopyWhole(folder, ".");
    return temp.Create(folder, "ozf");
}

void CreateFolders(const char* path) {
    char part[kPathCapacity];
    if (!CopyText(part, sizeof part, path))
        return;
    const size_t len = std::strlen(part);
    const bool creatable = len > 3 || (len == 2 && part[0] == '\\');
    // The deepest first: where its parent is there, that one call is all it takes.
    if (creatable && (files::CreateFolder(part) || GetLastError() != ERROR_PATH_NOT_FOUND))
        return;
    char* last = std::strrchr(part, '\\');
    if (last == nullptr)
        return;
    *last = '\0';
    CreateFolders(part);
    *last = '\\';
    if (creatable)
        files::CreateFolder(part);
}

bool HandleByteSource::Seek(uint64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN) != 0;
}

bool HandleByteSource::Read(void* buf, uint32_t n, uint32_t* got) {
    DWORD read = 0;
    bool ok = files::Read(m_file, buf, n, &read);
    *got = read;
    return ok;
}

bool HandleByteSource::Size(uint64_t* size) {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(m_file, &s))
        return false;
    *size = static_cast<uint64_t>(s.QuadPart);
    return true;
}

bool HandleByteSink::Write(const void* data, uint32_t n) {
    DWORD written = 0;
    return files::Write(m_file, data, n, &written) && written == n;
}

namespace {

// Asks for a read-only dest under the policy: false when it is refused (it is then untouched).
bool MayReplace(const char* dest, DWORD existing, OZF_EXTRACT_READONLY_OVERWRITE policy,
                const char* messageFormat, const char* caption) {
    if (existing == INVALID_FILE_ATTRIBUTES || !(existing & FILE_ATTRIBUTE_READONLY))
        return true;
    if (policy == OZF_READONLY_NEVER)
        return false;
    if (policy == OZF_READONLY_PROMPT) {
        const char* format = (messageFormat && *messageFormat)
                                 ? messageFormat
                                 : "Attempting to overwrite Read-Only file %s.  Replace?";
        const char* title = (caption && *caption) ? caption : "Replace File?";
        char text[1024];
        std::snprintf(text, sizeof text, format, dest);
        if (MessageBoxA(GetFocus(), text, title, MB_YESNO) == IDNO)
            return false;
    }
    return true;
}

void CreateFoldersOf(const char* dest) {
    const char* lastSlash = std::strrchr(dest, '\\');
    if (lastSlash == nullptr)
        return;
    char folder[kPathCapacity];
    size_t len = static_cast<size_t>(lastSlash - dest);
    if (len >= sizeof folder)
        return;
    std::memcpy(folder, dest, len);
    folder[len] = '\0';
    CreateFolders(folder);
}

// Puts the new file in place of dest, with its attributes, replacing only a dest that was there
// (existing: its attributes); a read-only dest is made writable for the rename and keeps its
// attribute when the rename fails.
bool PutInPlace(HeldTemporaryFile& made, const char* dest, DWORD existing, DWORD attributes) {
    const bool there = existing != INVALID_FILE_ATTRIBUTES;
    const bool readOnly = there && (existing & FILE_ATTRIBUTE_READONLY);
    if (readOnly &&
        !files::SetAttributes(dest, existing & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
        return false;
    if (made.Commit(dest, there, attributes))
        return true;
    if (readOnly)
        files::SetAttributes(dest, existing);
    return false;
}

// A name that CREATE_NEW found taken: by a file or folder, or by a file still to be deleted.
bool NameTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
           error == ERROR_ACCESS_DENIED;
}

} // namespace

DecompressResult DecompressFile(ByteSource& data, uint32_t size, uint32_t expectedLength,
                                const char* dest, DWORD attributes,
                                OZF_EXTRACT_READONLY_OVERWRITE policy, const char* messageFormat,
                                const char* caption, const FILETIME* stamp) {
    // Most destinations are new: the file is made under its own name, marked for deletion, and
    // kept there once it tested good, with no rename. Where the name is taken, the data goes into
    // a new file beside it, which replaces it whole under the read-only policy.
    HeldTemporaryFile made;
    bool named = made.CreateNamed(dest);
    if (!named && GetLastError() == ERROR_PATH_NOT_FOUND) {
        // The first file of a folder not there yet: the folders are made, then the file.
        CreateFoldersOf(dest);
        named = made.CreateNamed(dest);
    }
    if (!named && (!NameTaken(GetLastError()) || !MakeTempBeside(dest, made)))
        return DecompressResult::Failed;
    HandleByteSink sink(made.Handle());
    // Decoding stops as soon as the output passes the recorded length, and fails short of it.
    DecodeResult decoded = DecodeMemberData(data, size, expectedLength, sink);
    if (decoded.status == DecodeStatus::ReadFailed)
        return DecompressResult::ReadFailed;
    if (decoded.status != DecodeStatus::Done)
        return DecompressResult::Failed;
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (stamp != nullptr && !readOnly)
        files::SetLastWriteTime(made.Handle(), stamp);
    // The attributes come as the file is kept or named, so that a file made read-only can still
    // be marked for deletion until then.
    const DWORD given = attributes != FILE_ATTRIBUTE_NORMAL ? attributes : 0;
    if (named) {
        if (!made.Keep(given))
            return DecompressResult::Failed;
    } else {
        // A file gone since the create found it leaves the name to the new one.
        DWORD existing = GetFileAttributesA(dest);
        if ((existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)) ||
            !MayReplace(dest, existing, policy, messageFormat, caption) ||
            !PutInPlace(made, dest, existing, given))
            return DecompressResult::Failed;
    }
    if (stamp != nullptr && readOnly) {
        // A file made read-only gets its time stamp only where it can still be opened for
        // writing.
        FileHandle again(files::Create(dest, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS));
        if (again.IsValid())
            files::SetLastWriteTime(again.Get(), stamp);
    }
    return DecompressResult::Written;
}

} // namespace ozf
