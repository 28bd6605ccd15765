#include "OzfWin32.h"

#include "BoundedText.h"
#include "OzfNames.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace ozf {

namespace {

constexpr DWORD kBufferSize = 65536;
constexpr unsigned kGzipOsOffset = 9;
constexpr unsigned char kGzipOsByte = 0x0b;

char g_tempName[MAX_PATH];

struct StdFileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The gzip header's operating-system byte: our data always names 0x0b whatever zlib wrote.
bool SetGzipOsByte(const char* path) {
    FileHandle file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    unsigned char magic[kGzipOsOffset + 1];
    DWORD got = 0;
    if (!ReadFile(file.Get(), magic, sizeof magic, &got, nullptr) || got != sizeof magic ||
        magic[0] != 0x1f || magic[1] != 0x8b)
        return false;
    if (magic[kGzipOsOffset] == kGzipOsByte)
        return true;
    if (SetFilePointer(file.Get(), kGzipOsOffset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD written = 0;
    return WriteFile(file.Get(), &kGzipOsByte, 1, &written, nullptr) && written == 1;
}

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

bool CompressFile(const char* source, const char* target) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer)
        return false;
    std::unique_ptr<FILE, StdFileCloser> in(std::fopen(source, "rb"));
    if (!in)
        return false;
    gzFile out = gzopen(target, "wb");
    if (out == nullptr)
        return false;
    bool ok = true;
    for (;;) {
        size_t got = std::fread(buffer.get(), 1, kBufferSize, in.get());
        if (got == 0)
            break;
        if (gzwrite(out, buffer.get(), static_cast<unsigned>(got)) < 1) {
            ok = false;
            break;
        }
    }
    if (std::ferror(in.get()))
        ok = false;
    // Closing finishes the deflate stream and writes CRC and length; a failure there (a full
    // disk) leaves a member cut short.
    if (gzclose(out) != Z_OK)
        ok = false;
    return ok && SetGzipOsByte(target);
}

bool DecompressFile(const char* source, const char* dest, DWORD attributes,
                    OZF_EXTRACT_READONLY_OVERWRITE policy, const char* messageFormat,
                    const char* caption, HWND owner) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer)
        return false;

    DWORD existing = GetFileAttributesA(dest);
    if (existing != INVALID_FILE_ATTRIBUTES) {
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
    }

    const char* lastSlash = std::strrchr(dest, '\\');
    if (lastSlash != nullptr) {
        char folder[kPathCapacity];
        size_t len = static_cast<size_t>(lastSlash - dest);
        if (len < sizeof folder) {
            std::memcpy(folder, dest, len);
            folder[len] = '\0';
            CreateFolders(folder);
        }
    }

    FileHandle out(CreateFileA(dest, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               attributes | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!out.IsValid())
        return false;
    gzFile in = gzopen(source, "rb");
    if (in == nullptr)
        return false;
    bool ok = true;
    for (;;) {
        int got = gzread(in, buffer.get(), kBufferSize);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(out.Get(), buffer.get(), static_cast<DWORD>(got), &written, nullptr) ||
            written != static_cast<DWORD>(got)) {
            ok = false;
            break;
        }
    }
    // Data cut short is not an error to gzread; the reader's state and its close tell it.
    int errnum = Z_OK;
    gzerror(in, &errnum);
    if (errnum != Z_OK)
        ok = false;
    if (gzclose(in) != Z_OK)
        ok = false;
    return ok;
}

} // namespace ozf
