// OrvZipFile: extraction of members to files, decoding their gzip data straight from the archive.
#include "OrvZipFile.h"

#include "BoundedText.h"
#include "OzfNames.h"
#include "OzfWin32.h"

#include <cstring>

namespace {

constexpr DWORD kRestorableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NORMAL;

} // namespace

bool OrvZipFile::MemberDataPresent(const OrvZipFileEntry& entry) {
    if (!SeekTo(entry.dataOffset))
        return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size)) {
        m_lastError = OZF_ERROR_READ;
        return false;
    }
    if (static_cast<unsigned long long>(entry.dataOffset) + entry.compressedSize >
        static_cast<unsigned long long>(size.QuadPart)) { // the data never arrives whole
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

    // The data is decoded straight from the archive, so it must all be there before the
    // destination is touched.
    if (!MemberDataPresent(entry))
        return false;
    DWORD attributes =
        m_restoreAttributes ? (entry.attributes & kRestorableAttributes) : FILE_ATTRIBUTE_NORMAL;
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    const char* prompt = m_overWritePrompt; // the message format when one was set
    ozf::HandleByteSource data(m_file);
    switch (ozf::DecompressFile(data, entry.compressedSize, entry.uncompressedSize, destination,
                                attributes,
                                m_readOnlyOverWrite, prompt, nullptr, GetFocus(),
                                m_restoreTimeStamp ? &entry.timeStamp : nullptr)) {
    case ozf::DecompressResult::Written:
        return true;
    case ozf::DecompressResult::ReadFailed:
        m_lastError = OZF_ERROR_READ;
        return false;
    case ozf::DecompressResult::Failed:
        break;
    }
    m_lastError = OZF_ERROR_DECOMPRESS;
    return false;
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
