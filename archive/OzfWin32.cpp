#include "OzfWin32.h"

#include "BoundedText.h"
#include "OzfMemberData.h"
#include "OzfNames.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace ozf {

namespace {

char g_tempName[MAX_PATH];

} // namespace

HANDLE OpenForSequentialRead(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

const char* GetTempName() {
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder)
        return nullptr;
    if (GetTempFileNameA(folder, "ozf", 0, g_tempName) == 0)
        return nullptr;
    return g_tempName;
}

void CreateFolders(const char* path) {
    char part[kPathCapacity];
    if (!CopyText(part, sizeof part, path))
        return;
    char* last = std::strrchr(part, '\\');
    if (last != nullptr) {
        *last = '\0';
        CreateFolders(part);
        *last = '\\';
    }
    size_t len = std::strlen(part);
    if (len > 3 || (len == 2 && part[0] == '\\'))
        CreateDirectoryA(part, nullptr);
}

bool HandleByteSource::Seek(uint64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN) != 0;
}

bool HandleByteSource::Read(void* buf, uint32_t n, uint32_t* got) {
    DWORD read = 0;
    BOOL ok = ReadFile(m_file, buf, n, &read, nullptr);
    *got = read;
    return ok != 0;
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
    return WriteFile(m_file, data, n, &written, nullptr) && written == n;
}

namespace {

// Clears the way for a new dest under the read-only policy: false when a read-only dest is
// refused (it is then untouched); else an existing dest is made writable and deleted.
bool MayReplace(const char* dest, OZF_EXTRACT_READONLY_OVERWRITE policy,
                const char* messageFormat, const char* caption, HWND owner) {
    DWORD existing = GetFileAttributesA(dest);
    if (existing == INVALID_FILE_ATTRIBUTES)
        return true;
    if (existing & FILE_ATTRIBUTE_READONLY) {
        if (policy == OZF_READONLY_NEVER)
            return false;
        if (policy == OZF_READONLY_PROMPT) {
            const char* format = (messageFormat && *messageFormat)
                                     ? messageFormat
                                     : "Attempting to overwrite Read-Only file %s.  Replace?";
            const char* title = (caption && *caption) ? caption : "Replace File?";
            char text[1024];
            std::snprintf(text, sizeof text, format, dest);
            if (MessageBoxA(owner, text, title, MB_YESNO) == IDNO)
                return false;
        }
    }
    SetFileAttributesA(dest, existing & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    DeleteFileA(dest);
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
    // Where the deepest folder is there, every folder above it is too: one look instead of an
    // attempt to create each of them.
    DWORD existing = GetFileAttributesA(folder);
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY))
        return;
    CreateFolders(folder);
}

} // namespace

DecompressResult DecompressFile(ByteSource& data, uint32_t size, uint64_t recordedLength,
                                const char* dest,
                                DWORD attributes, OZF_EXTRACT_READONLY_OVERWRITE policy,
                                const char* messageFormat, const char* caption, HWND owner,
                                const FILETIME* stamp) {
    // Most destinations are new files in folders that are there: one attempt to create the file
    // finds that out. Anything else (a file in the way, a folder missing) goes the full way.
    FileHandle out(CreateFileA(dest, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               attributes | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!out.IsValid()) {
        if (!MayReplace(dest, policy, messageFormat, caption, owner))
            return DecompressResult::Failed;
        CreateFoldersOf(dest);
        out = FileHandle(CreateFileA(dest, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     attributes | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!out.IsValid())
            return DecompressResult::Failed;
    }
    HandleByteSink sink(out.Get());
    DecodeResult decoded = DecodeMemberData(data, size, recordedLength, sink);
    if (decoded.status == DecodeStatus::ReadFailed || decoded.status == DecodeStatus::TooLong ||
        decoded.status == DecodeStatus::TooShort) {
        // The old file is gone already; a new one from part of the data, or from data that
        // lies about its length, is not to be kept.
        out.Close();
        DeleteFileA(dest);
        return decoded.status == DecodeStatus::ReadFailed ? DecompressResult::ReadFailed
                                                          : DecompressResult::Failed;
    }
    if (decoded.status != DecodeStatus::Done)
        return DecompressResult::Failed;
    if (stamp == nullptr)
        return DecompressResult::Written;
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileTime(out.Get(), nullptr, nullptr, stamp);
        return DecompressResult::Written;
    }
    // A file made read-only gets its time stamp only where it can still be opened for writing.
    out.Close();
    FileHandle again(CreateFileA(dest, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr));
    if (again.IsValid())
        SetFileTime(again.Get(), nullptr, nullptr, stamp);
    return DecompressResult::Written;
}

} // namespace ozf
