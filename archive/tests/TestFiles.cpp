/*
 * Makes, fills, reads, lists and removes files and folders with Win32 calls, so that tests work on
 * a real file system. A TestDir owns a fresh folder until its destructor hands it to RemoveTree,
 * which walks it with ListFolder. PrivateTemp points TMP and TEMP at such a folder, so a TestDir
 * made while it lives, such as the one in GzipFileBytes, lies inside it. Failures show as false,
 * an empty result or a zero time, so callers must check for these.
 */
#include "TestFiles.h"

#include "Win32Owners.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

TestDir::TestDir() {
    char temp[MAX_PATH];
    // The path ends with a backslash, so the name format below adds none. The call returns 0 on
    // failure and the size needed when the buffer is too small; both fall back to the root of C:.
    DWORD length = GetTempPathA(sizeof temp, temp);
    std::string base = length > 0 && length < sizeof temp ? std::string(temp, length) : "C:\\";
    if (base.find('-') != std::string::npos) // a '-' would start a switch of the receiver
        base = "C:\\";
    static unsigned counter = 0;
    // The process id keeps programs running at once apart, the shared counter the folders of one
    // process. Only a name already taken, perhaps left by an earlier process with the same id,
    // leads to another try.
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%sozftest_%lu_%u", base.c_str(), GetCurrentProcessId(),
                      ++counter);
        m_path = name;
        // A folder that cannot be made shows in the tests that use it.
        if (CreateDirectoryA(name, nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
            return;
    }
}

TestDir::~TestDir() {
    RemoveTree(m_path);
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA data;
    FindHandle find(FindFirstFileA((folder + "\\*").c_str(), &data));
    if (!find.IsValid())
        return entries;
    do {
        std::string name = data.cFileName;
        if (name != "." && name != "..")
            entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(find.Get(), &data));
    return entries;
}

std::vector<std::string> SortedNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : ListFolder(folder))
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const std::string& path) {
    // The list is complete before the first deletion, so deleting does not disturb the search.
    // Contents go first because RemoveDirectoryA takes only an empty folder.
    for (const FolderEntry& entry : ListFolder(path)) {
        std::string full = path + "\\" + entry.name;
        if (entry.isFolder) {
            RemoveTree(full);
        } else {
            // DeleteFileA refuses a read-only file, so the attributes are reset first.
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(full.c_str());
        }
    }
    RemoveDirectoryA(path.c_str());
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    DWORD written = 0;
    // With no bytes the write is skipped and written stays 0, which equals the size, so an empty
    // file counts as success.
    BOOL ok = bytes.empty() || WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                         &written, nullptr);
    return ok && written == bytes.size();
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // For "a\r\n\r\nb" the first pass cuts "a\r" to "a", the second cuts "\r" to nothing and drops
    // it, and the third finds no '\n' and takes "b" up to the end of the text.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return bytes;
    DWORD size = GetFileSize(file.Get(), nullptr);
    bytes.resize(size);
    DWORD got = 0;
    // A short read gives no bytes rather than some of them. An empty result can thus mean a
    // missing, unreadable or empty file.
    if (size > 0 && (!ReadFile(file.Get(), bytes.data(), size, &got, nullptr) || got != size))
        bytes.clear();
    return bytes;
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<unsigned char> MixedBytes(size_t size, unsigned seed) {
    std::vector<unsigned char> bytes(size);
    unsigned x = seed * 2654435761u + 1;
    // Blocks of 512 bytes alternate: 0 to 511 repeat "abcdefg", 512 to 1023 are noise, and so on.
    // The seed affects only the noise, so results of up to 512 bytes are the same for every seed.
    // The noise uses higher bits because the low bits of such a generator repeat quickly.
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = (i / 512) % 2 ? static_cast<unsigned char>(x >> 16)
                                 : static_cast<unsigned char>('a' + (i % 7));
    }
    return bytes;
}

FILETIME MakeFileTime(unsigned long long value) {
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(value);
    t.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return t;
}

FILETIME LastWriteTime(const std::string& path) {
    FILETIME t = {0, 0};
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsValid())
        GetFileTime(file.Get(), nullptr, nullptr, &t);
    return t;
}

bool SetLastWriteTime(const std::string& path, FILETIME t) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    BOOL ok = SetFileTime(file.Get(), nullptr, nullptr, &t);
    return ok != 0;
}

namespace {

std::string GetEnv(const char* name) {
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf) : std::string();
}

} // namespace

PrivateTemp::PrivateTemp() : m_savedTmp(GetEnv("TMP")), m_savedTemp(GetEnv("TEMP")) {
    // By now m_dir, declared first, has been made under the old temporary folder, and the old
    // values are saved. Both variables are set because GetTempPathA looks at TMP before TEMP.
    SetEnvironmentVariableA("TMP", m_dir.Path().c_str());
    SetEnvironmentVariableA("TEMP", m_dir.Path().c_str());
}

PrivateTemp::~PrivateTemp() {
    // A null value removes the variable, which restores one that was not set. This runs before
    // m_dir is destroyed, so the variables stop naming the folder before it goes.
    SetEnvironmentVariableA("TMP", m_savedTmp.empty() ? nullptr : m_savedTmp.c_str());
    SetEnvironmentVariableA("TEMP", m_savedTemp.empty() ? nullptr : m_savedTemp.c_str());
}

std::vector<std::string> PrivateTemp::Files() const {
    std::vector<std::string> names;
    for (const FolderEntry& entry : ListFolder(m_dir.Path())) {
        if (!entry.isFolder)
            names.push_back(entry.name);
    }
    return names;
}

std::vector<std::string> PrivateTemp::Entries() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    FindHandle find(FindFirstFileA((m_dir.Path() + "\\*").c_str(), &data));
    if (find.IsValid()) {
        do {
            const std::string name = data.cFileName;
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(name);
            else if (name != "." && name != "..")
                names.push_back(name + "\\");
        } while (FindNextFileA(find.Get(), &data));
    }
    return names;
}

std::vector<unsigned char> GzipFileBytes(const std::vector<unsigned char>& data) {
    TestDir dir;
    std::string path = dir / "data.gz";
    gzFile out = gzopen(path.c_str(), "wb");
    if (out == nullptr)
        return {};
    if (!data.empty())
        gzwrite(out, data.data(), static_cast<unsigned>(data.size()));
    gzclose(out);
    std::vector<unsigned char> bytes = ReadBytes(path);
    // Byte 9 is the last of the fixed gzip header. Setting it makes the result independent of the
    // system zlib was built for, and the CRC stays right because it covers only the uncompressed
    // data.
    if (bytes.size() > 9)
        bytes[9] = 0x0b;
    return bytes;
}
