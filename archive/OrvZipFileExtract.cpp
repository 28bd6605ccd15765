// OrvZipFile: extraction of members to files, decoding their gzip data straight from the archive.
#include "OrvZipFile.h"

#include "BoundedText.h"
#include "OzfNames.h"
#include "OzfWin32.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Other recorded bits are dropped: read-only with archive, 0x21, is restored as 0x01.
constexpr DWORD kRestorableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NORMAL;

} // namespace

bool OrvZipFile::MemberDataPresent(const OrvZipFileEntry& entry) {
    // This also places the file where decoding starts; asking for the size below does not move it.
    if (!SeekTo(entry.dataOffset))
        return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file.Get(), &size)) {
        m_lastError = OZF_ERROR_READ;
        return false;
    }
    // The sum is made in 64 bits because both fields have 32: 0xFFFFFFF0 + 0x20 would wrap to 0x10
    // and pass as lying inside the file.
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
    // Whether the path fits is only noted here and judged after the look-up, so a name that is not
    // in the archive gives OZF_ERROR_NONE however long it is.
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
    return ExtractEntry(index, destination);
}

// The index must be below m_count, as it is not checked here. The last error is written only on
// failure, so callers reset it first.
bool OrvZipFile::ExtractEntry(unsigned long index, const char* destination) {
    const OrvZipFileEntry& entry = m_catalogue[index];
    // The data is decoded straight from the archive, so it must all be there before the
    // destination is touched.
    if (!MemberDataPresent(entry))
        return false;
    DWORD attributes =
        m_restoreAttributes ? (entry.attributes & kRestorableAttributes) : FILE_ATTRIBUTE_NORMAL;
    // The mask can leave nothing: a member recorded with only the archive bit, 0x20, comes out as
    // 0 and is given the normal attribute instead.
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    const char* prompt = m_overWritePrompt; // the message format when one was set
    // Reading goes on from the position MemberDataPresent set, so no other seek on m_file may come
    // between the two.
    ozf::HandleByteSource data(m_file.Get());
    switch (ozf::DecompressFile(data, entry.compressedSize, entry.uncompressedSize, destination,
                                attributes, m_readOnlyOverWrite, prompt, nullptr,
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

// One sort replaces a linear look-up for each member. For the names A, b, a the sorted order is 0,
// 2, 1 and the result is 0, 1, 0. The caller owns the array and frees it with delete[].
unsigned long* OrvZipFile::FirstIndexOfEachName() {
    std::unique_ptr<unsigned long[]> order(new (std::nothrow) unsigned long[m_count]);
    unsigned long* first = new (std::nothrow) unsigned long[m_count];
    if (!order || first == nullptr) {
        delete[] first;
        return nullptr;
    }
    for (unsigned long i = 0; i < m_count; ++i)
        order[i] = i;
    // Sorted by name ignoring ASCII case, equal names by index: the first of each run of equal
    // names is the member a look-up finds.
    auto less = [this](unsigned long a, unsigned long b) {
        // Bytes compare as 0 to 255, which makes the terminator the lowest, so a name sorts before
        // any longer name that begins with it.
        const unsigned char* x =
            reinterpret_cast<const unsigned char*>(m_catalogue[a].StoredName());
        const unsigned char* y =
            reinterpret_cast<const unsigned char*>(m_catalogue[b].StoredName());
        for (;; ++x, ++y) {
            unsigned char cx = static_cast<unsigned char>(AsciiLower(static_cast<char>(*x)));
            unsigned char cy = static_cast<unsigned char>(AsciiLower(static_cast<char>(*y)));
            if (cx != cy)
                return cx < cy;
            // std::sort does not keep equal elements in order, so the index has to break the tie
            // for the lowest one to lead its run.
            if (cx == 0)
                return a < b;
        }
    };
    std::sort(order.get(), order.get() + m_count, less);
    for (unsigned long i = 0; i < m_count; ++i) {
        unsigned long at = order[i];
        bool same = i > 0 && EqualsNoCase(m_catalogue[order[i - 1]].StoredName(),
                                          m_catalogue[at].StoredName());
        // The neighbour before it in sorted order already has its answer, so the first index
        // passes along a run of equal names of any length.
        first[at] = same ? first[order[i - 1]] : at;
    }
    return first;
}

// The destination buffer must hold ozf::kPathCapacity characters, as those of both callers do.
bool OrvZipFile::PlaceInDir(const char* dir, const char* name, const char* dest,
                            char* destination) {
    if (ozf::PlaceInFolder(dir, name, dest, destination))
        return true;
    m_lastError = OZF_ERROR_DECOMPRESS;
    return false;
}

bool OrvZipFile::ExtractFileToDir(const char* dir, const char* name, const char* dest) {
    char destination[ozf::kPathCapacity];
    // The place is checked before the name is looked up, so a refused name gives
    // OZF_ERROR_DECOMPRESS even when the archive has no such member.
    if (!PlaceInDir(dir, name, dest, destination))
        return false;
    return ExtractFile(name, destination);
}

bool OrvZipFile::ExtractFiles(unsigned long count, const char** names, const char** dests) {
    m_lastError = OZF_ERROR_NONE;
    if (names == nullptr) {
        // Every member as a look-up of its own name would find it, without the look-ups.
        std::unique_ptr<unsigned long[]> first(FirstIndexOfEachName());
        // An empty catalogue needs no index array, so a null result counts as lack of memory only
        // when there are members.
        if (m_count > 0 && !first) {
            m_lastError = OZF_ERROR_OUT_OF_MEMORY;
            return false;
        }
        for (unsigned long i = 0; i < m_count; ++i) {
            const char* name = m_catalogue[i].StoredName();
            char destination[ozf::kPathCapacity];
            // The same rule as in ExtractFile: a name with a drive stands as it is, any other goes
            // below the archive folder.
            bool fits = name[0] != '\0' && name[1] == ':'
                            ? CopyText(destination, sizeof destination, name)
                            : CopyText(destination, sizeof destination, m_folder) &&
                                  AppendText(destination, sizeof destination, name);
            m_lastError = OZF_ERROR_NONE;
            if (!fits) {
                m_lastError = OZF_ERROR_DECOMPRESS;
                return false;
            }
            // Members with equal names each extract the first one's data, so a later duplicate
            // never replaces it with its own.
            if (!ExtractEntry(first[i], destination))
                return false;
        }
        return true;
    }
    for (unsigned long i = 0; i < count; ++i) {
        // A null entry in dests falls back to the default destination for that name. Files
        // extracted before a failure stay.
        if (!ExtractFile(names[i], dests ? dests[i] : nullptr))
            return false;
    }
    return true;
}

bool OrvZipFile::ExtractFilesToDir(const char* dir, unsigned long count, const char** names) {
    m_lastError = OZF_ERROR_NONE;
    if (names == nullptr) {
        std::unique_ptr<unsigned long[]> first(FirstIndexOfEachName());
        if (m_count > 0 && !first) {
            m_lastError = OZF_ERROR_OUT_OF_MEMORY;
            return false;
        }
        for (unsigned long i = 0; i < m_count; ++i) {
            char destination[ozf::kPathCapacity];
            // Each name is checked just before its own extraction, so a refusal stops the run with
            // the earlier members already written.
            if (!PlaceInDir(dir, m_catalogue[i].StoredName(), nullptr, destination))
                return false;
            m_lastError = OZF_ERROR_NONE;
            if (!ExtractEntry(first[i], destination))
                return false;
        }
        return true;
    }
    for (unsigned long i = 0; i < count; ++i) {
        // Here a name is looked up for each call, and one that is missing ends the run with
        // OZF_ERROR_NONE.
        if (!ExtractFileToDir(dir, names[i], nullptr))
            return false;
    }
    return true;
}
