// OrvZipFile: extraction of members to files, through a temporary file of their gzip data.
#include "OrvZipFile.h"

#include "BoundedText.h"
#include "OzfNames.h"
#include "OzfWin32.h"

#include <cstring>

namespace {

constexpr DWORD kCopyChunk = 16384;
constexpr DWORD kRestorableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NORMAL;

} // namespace

bool OrvZipFile::CopyMemberData(const OrvZipFileEntry& entry, const char* tempPath) {
    if (!SeekTo(entry.dataOffset))
        return false;
    FileHandle temp(CreateFileA(tempPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr));
    if (!temp.IsValid()) {
        m_lastError = OZF_ERROR_OPEN_TEMP_FILE;
        return false;
    }
    char chunk[kCopyChunk];
    DWORD size = entry.compressedSize;
    DWORD chunks = size / kCopyChunk + (size % kCopyChunk != 0 ? 1 : 0);
    DWORD total = 0;
    for (DWORD i = 0; i < chunks; ++i) {
        DWORD want = size - total < kCopyChunk ? size - total : kCopyChunk;
        DWORD got = 0;
        if (!ReadFile(m_file, chunk, want, &got, nullptr)) {
            m_lastError = OZF_ERROR_READ;
            return false;
        }
        if (got == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(temp.Get(), chunk, got, &written, nullptr) || written != got) {
            m_lastError = OZF_ERROR_WRITE_TEMP_FILE;
            return false;
        }
        total += got;
    }
    if (total != size) {
        m_lastError = OZF_ERROR_WRITE_TEMP_FILE;
        return false;
    }
    return true;
}

bool OrvZipFile::ExtractFile(const char* name, const char* dest) {
    m_lastError = OZF_ERROR_NONE;
    if (name == nullptr)
        return false;
    char destination[ozf::kPathCapacity];
    bool fits = true;
    if (dest != nullptr)
        fits = CopyText(destination, sizeof destination, dest);
    else if (name[0] != '\0' && name[1] == ':')
        fits = CopyText(destination, sizeof destination, name);
    else
        fits = CopyText(destination, sizeof destination, m_folder) &&
               AppendText(destination, sizeof destination, name);

    unsigned long index = GetFileIndex(name);
    if (index == 0xFFFFFFFFul)
        return false;
    if (!fits) { // a cut path would name another file
        m_lastError = OZF_ERROR_DECOMPRESS;
        return false;
    }
    const OrvZipFileEntry& entry = m_catalogue[index];

    const char* shared = ozf::GetTempName();
    if (shared == nullptr) {
        m_lastError = OZF_ERROR_OPEN_TEMP_FILE;
        return false;
    }
    char temp[MAX_PATH];
    CopyText(temp, sizeof temp, shared);

    if (!CopyMemberData(entry, temp)) {
        DeleteFileA(temp);
        return false;
    }
    DWORD attributes =
        m_restoreAttributes ? (entry.attributes & kRestorableAttributes) : FILE_ATTRIBUTE_NORMAL;
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    const char* prompt = m_overWritePrompt; // the message format when one was set
    if (!ozf::DecompressFile(temp, destination, attributes, m_readOnlyOverWrite, prompt, nullptr,
                             GetFocus())) {
        m_lastError = OZF_ERROR_DECOMPRESS;
        DeleteFileA(temp);
        return false;
    }
    DeleteFileA(temp);

    if (m_restoreTimeStamp) {
        FileHandle out(CreateFileA(destination, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS,
                                   nullptr));
        if (out.IsValid())
            SetFileTime(out.Get(), nullptr, nullptr, &entry.timeStamp);
    }
    return true;
}

bool OrvZipFile::ExtractFileToDir(const char* dir, const char* name, const char* dest) {
    if (dir == nullptr)
        dir = "";
    size_t destLength = dest ? std::strlen(dest) : 0;
    const char* part = nullptr;
    char destination[ozf::kPathCapacity];

    if (dest != nullptr && destLength >= 2 && ozf::IsFullPath(dest)) {
        if (!CopyText(destination, sizeof destination, dest)) {
            m_lastError = OZF_ERROR_DECOMPRESS;
            return false;
        }
        return ExtractFile(name, destination);
    }
    if (dest == nullptr || destLength == 0)
        part = name;
    else if (!ozf::IsFullPath(name))
        part = dest;
    // Whatever is placed under dir must stay a plain file inside it.
    if (part == nullptr || !ozf::IsSafeRelativeName(part)) {
        m_lastError = OZF_ERROR_DECOMPRESS;
        return false;
    }
    CopyText(destination, sizeof destination, dir);
    size_t dirLength = std::strlen(destination);
    bool fits = dirLength == std::strlen(dir);
    if (fits && dirLength > 0 && destination[dirLength - 1] != '\\')
        fits = AppendText(destination, sizeof destination, "\\");
    fits = fits && AppendText(destination, sizeof destination, part);
    if (!fits) {
        m_lastError = OZF_ERROR_DECOMPRESS;
        return false;
    }
    return ExtractFile(name, destination);
}

bool OrvZipFile::ExtractFiles(unsigned long count, const char** names, const char** dests) {
    m_lastError = OZF_ERROR_NONE;
    if (names == nullptr) {
        for (unsigned long i = 0; i < m_count; ++i) {
            if (!ExtractFile(m_catalogue[i].StoredName(), nullptr))
                return false;
        }
        return true;
    }
    for (unsigned long i = 0; i < count; ++i) {
        if (!ExtractFile(names[i], dests ? dests[i] : nullptr))
            return false;
    }
    return true;
}

bool OrvZipFile::ExtractFilesToDir(const char* dir, unsigned long count, const char** names) {
    m_lastError = OZF_ERROR_NONE;
    if (names == nullptr) {
        for (unsigned long i = 0; i < m_count; ++i) {
            if (!ExtractFileToDir(dir, m_catalogue[i].StoredName(), nullptr))
                return false;
        }
        return true;
    }
    for (unsigned long i = 0; i < count; ++i) {
        if (!ExtractFileToDir(dir, names[i], nullptr))
            return false;
    }
    return true;
}
