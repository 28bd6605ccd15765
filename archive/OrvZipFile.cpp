// OrvZipFile: construction, opening, reading the catalogue, accessors and settings.
#include "OrvZipFile.h"

#include "BoundedText.h"
#include "FileCalls.h"
#include "OzfFormat.h"
#include "OzfNames.h"
#include "OzfWin32.h"

#include <cstring>
#include <new>
#include <utility>

// ---- OrvZipFileEntry -----------------------------------------------------------------------

namespace {

// Null comes back both for an empty text and for a failed allocation, so callers look at the
// length they passed to tell the two apart. Exactly len characters are taken; text needs no
// terminator after them.
char* DuplicateText(const char* text, size_t len) {
    if (text == nullptr || len == 0)
        return nullptr;
    char* copy = new (std::nothrow) char[len + 1];
    if (copy != nullptr) {
        std::memcpy(copy, text, len);
        copy[len] = '\0';
    }
    return copy;
}

} // namespace

OrvZipFileEntry::~OrvZipFileEntry() {
    delete[] storedName;
    delete[] sourcePath;
}

// The member initialisers have already set both text pointers to null, so the assignment has
// nothing of this entry's own to free.
OrvZipFileEntry::OrvZipFileEntry(OrvZipFileEntry&& other) noexcept {
    *this = std::move(other);
}

OrvZipFileEntry& OrvZipFileEntry::operator=(OrvZipFileEntry&& other) noexcept {
    if (this != &other) {
        delete[] storedName;
        delete[] sourcePath;
        storedName = std::exchange(other.storedName, nullptr);
        sourcePath = std::exchange(other.sourcePath, nullptr);
        uncompressedSize = other.uncompressedSize;
        compressedSize = other.compressedSize;
        timeStamp = other.timeStamp;
        attributes = other.attributes;
        recordOffset = other.recordOffset;
        dataOffset = other.dataOffset;
        removalMark = other.removalMark;
        // Both texts have changed owner by now, so this frees nothing and only zeroes the numbers
        // and the mark left behind.
        other.Reset();
    }
    return *this;
}

bool OrvZipFileEntry::CopyFrom(const OrvZipFileEntry& other) {
    // Without this check, Reset would free the very texts that are about to be copied.
    if (this == &other)
        return true;
    Reset();
    if (!SetStoredName(other.StoredName(), std::strlen(other.StoredName())) ||
        !SetSourcePath(other.sourcePath)) {
        Reset();
        return false;
    }
    uncompressedSize = other.uncompressedSize;
    compressedSize = other.compressedSize;
    timeStamp = other.timeStamp;
    attributes = other.attributes;
    recordOffset = other.recordOffset;
    dataOffset = other.dataOffset;
    removalMark = other.removalMark;
    return true;
}

void OrvZipFileEntry::Reset() {
    delete[] storedName;
    delete[] sourcePath;
    storedName = nullptr;
    sourcePath = nullptr;
    uncompressedSize = compressedSize = attributes = recordOffset = dataOffset = 0;
    timeStamp = FILETIME{0, 0};
    removalMark = false;
}

bool OrvZipFileEntry::SetStoredName(const char* text, size_t len) {
    // The copy is made before the old name is freed, so text may point into the current name, and
    // a failure leaves the entry untouched.
    char* copy = DuplicateText(text, len);
    if (copy == nullptr && text != nullptr && len != 0)
        return false;
    delete[] storedName;
    storedName = copy;
    return true;
}

bool OrvZipFileEntry::SetSourcePath(const char* text) {
    size_t len = text ? std::strlen(text) : 0;
    char* copy = DuplicateText(text, len);
    if (copy == nullptr && len != 0)
        return false;
    delete[] sourcePath;
    sourcePath = copy;
    return true;
}

// ---- The catalogue reader: the record walk over the object's file handle ------------------

class OrvZipFile::CatalogueReader final : public ozf::ByteSource, public ozf::CatalogueSink {
public:
    explicit CatalogueReader(OrvZipFile& zip) : m_zip(zip) {}

    bool IsOpen() const override { return m_zip.m_file.IsValid(); }
    // Each call makes its own HandleByteSource, so the position set here carries over to the next
    // Read only through the file handle itself.
    bool Seek(uint64_t position) override {
        return ozf::HandleByteSource(m_zip.m_file.Get()).Seek(position);
    }
    bool Read(void* buf, uint32_t n, uint32_t* got) override {
        return ozf::HandleByteSource(m_zip.m_file.Get()).Read(buf, n, got);
    }
    bool Size(uint64_t* size) override {
        return ozf::HandleByteSource(m_zip.m_file.Get()).Size(size);
    }

    bool AddMember(const ozf::MemberRecord& m, const char* name) override {
        // A null path makes AddFile append a blank entry and nothing else: it skips the check for
        // OZF_MODE_READ, so this works while an archive is opened for reading.
        if (!m_zip.AddFile(nullptr, nullptr))
            return false;
        // Taken only after AddFile, which may have moved the whole catalogue to a larger array.
        OrvZipFileEntry& e = m_zip.m_catalogue[m_zip.m_count - 1];
        // The entry already counts at this point, so a failure has to take it back or a nameless
        // member would stay listed.
        if (!e.SetStoredName(name, std::strlen(name))) {
            e.Reset();
            --m_zip.m_count;
            return false;
        }
        e.compressedSize = m.compressedSize;
        e.uncompressedSize = m.uncompressedSize;
        e.timeStamp.dwLowDateTime = m.timeLow;
        e.timeStamp.dwHighDateTime = m.timeHigh;
        e.attributes = m.attributes;
        e.recordOffset = m.recordOffset;
        e.dataOffset = m.dataOffset;
        return true;
    }
    void SetFormatVersion(uint32_t version) override { m_zip.m_formatVersion = version; }
    // A position other than 0 is what makes a later AddFile append at the trailer instead of
    // writing the whole archive.
    void SetTrailerPosition(uint32_t position) override { m_zip.m_trailerPosition = position; }

private:
    OrvZipFile& m_zip;
};

// ---- OrvZipFile ----------------------------------------------------------------------------

OrvZipFile::OrvZipFile(const char* path, OZF_MODE mode)
    : m_count(0), m_capacity(0), m_catalogue(nullptr), m_mode(OZF_MODE_READ),
      m_lastError(OZF_ERROR_NONE), m_formatVersion(0), m_headerOffset(0), m_trailerPosition(0),
      m_useBackupFile(true), m_restoreAttributes(false), m_restoreTimeStamp(true),
      m_readOnlyOverWrite(OZF_READONLY_ALWAYS), m_overWritePrompt(nullptr) {
    m_path[0] = m_folder[0] = '\0';
    // Clear also sets the header offset to 0, so a path given here is read as an archive that
    // starts at the beginning of its file. A failed Open shows only in IsOpen and GetLastError.
    Clear();
    if (path != nullptr)
        Open(path, mode);
}

OrvZipFile::~OrvZipFile() {
    Close();
    delete[] m_catalogue;
    delete[] m_overWritePrompt;
}

bool OrvZipFile::SplitPath(const char* path, char* folder, char* file) {
    char current[ozf::kPathCapacity];
    DWORD n = GetCurrentDirectoryA(sizeof current, current);
    // GetCurrentDirectoryA returns the length without the terminator when the text fits, and the
    // size it needs when it does not. A result of sizeof current or more therefore means the
    // buffer holds no usable folder.
    if (n == 0 || n >= sizeof current)
        current[0] = '\0';
    return ozf::SplitPath(path, current, folder, file);
}

bool OrvZipFile::Open(const char* path, OZF_MODE mode) {
    // The handle of an archive open for writing is shared with no one, so opening the same path
    // again would fail while this object still held it.
    Close();
    // Only the count is dropped; the array stays for reuse, and AddFile resets each slot before
    // filling it. The header offset is kept too, as the catalogue is read from there.
    m_count = 0;
    m_lastError = OZF_ERROR_NONE;
    m_formatVersion = 0;
    m_trailerPosition = 0;

    if (path != nullptr) {
        char folder[ozf::kPathCapacity];
        char file[ozf::kPathCapacity];
        // On failure m_path and m_folder keep naming the previous archive, although it is closed
        // and its members are no longer listed.
        if (!SplitPath(path, folder, file)) { // a cut path would name another file
            m_lastError = OZF_ERROR_OPEN_FILE;
            return false;
        }
        // SplitPath checked that folder and file fit one path together.
        (void)CopyText(m_path, sizeof m_path, folder);
        (void)AppendText(m_path, sizeof m_path, file);
        (void)CopyText(m_folder, sizeof m_folder, folder);
        // Only the folder is lowered; m_path keeps the letter case it was given.
        AsciiLowerInPlace(m_folder);
    }
    if (m_path[0] == '\0') {
        m_lastError = OZF_ERROR_NO_FILE_NAME;
        return false;
    }
    m_mode = mode;
    if (mode == OZF_MODE_READ) {
        m_file = FileHandle(files::Create(m_path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS));
        if (!m_file.IsValid()) {
            m_lastError = OZF_ERROR_OPEN_FILE;
            return false;
        }
    } else if (!OpenArchiveForWriting(m_path)) {
        m_lastError = OZF_ERROR_OPEN_FILE;
        return false;
    }
    return ReadCatalogue();
}

bool OrvZipFile::OpenArchiveForWriting(const char* path) {
    // OPEN_ALWAYS creates a missing file, and the share mode of 0 keeps everyone else out.
    // CommitWorkFile uses the same call to take hold of the archive again after the rename.
    m_file = FileHandle(files::Create(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS));
    return m_file.IsValid();
}

void OrvZipFile::Close() {
    m_file.Close();
    m_held.Close();
}

void OrvZipFile::Clear() {
    // Closing comes before deleting the work copy because m_file may be a second handle to it, and
    // the file goes only when both handles are closed.
    Close();
    m_path[0] = m_folder[0] = '\0';
    m_workCopy.Delete();
    delete[] m_catalogue;
    m_catalogue = nullptr;
    m_count = m_capacity = 0;
    m_lastError = OZF_ERROR_NONE;
    m_formatVersion = m_headerOffset = m_trailerPosition = 0;
}

bool OrvZipFile::IsOpen() const {
    return m_file.IsValid();
}

const char* OrvZipFile::GetFileName() const {
    return m_path;
}

// Inside the members an unqualified GetLastError means this one; the Win32 function needs a
// leading :: there.
OZF_ERROR OrvZipFile::GetLastError() {
    return m_lastError;
}

bool OrvZipFile::ReadCatalogue() {
    m_lastError = OZF_ERROR_NONE;
    CatalogueReader reader(*this);
    // The reader serves as both source and sink of the walk. AddFile resets the error for each
    // member added, so the result of the walk is stored last and decides.
    m_lastError = ozf::WalkCatalogue(reader, m_headerOffset, reader);
    return m_lastError == OZF_ERROR_NONE;
}

// The catalogue grows to at least twice its capacity, so that reading or adding n members moves
// each entry a bounded number of times on average, whatever n is.
bool OrvZipFile::ReserveEntries(unsigned long n) {
    // Capacities are multiples of 100: 0 asks for 100, and 250 leaves a remainder of 50 and
    // becomes 300.
    unsigned long wanted = n == 0 ? 100 : n;
    if (wanted % 100 != 0) {
        // Rounding up adds at most 99, and this bound keeps the sum from wrapping to a small
        // number.
        if (wanted > 0xFFFFFFFFul - 100) {
            m_lastError = OZF_ERROR_OUT_OF_MEMORY;
            return false;
        }
        wanted += 100 - wanted % 100;
    }
    if (m_capacity >= wanted)
        return true;
    // A capacity of 400 asked for 500 grows to 800. The first test keeps twice the capacity, in
    // bytes, within 32 bits; beyond it the array grows just to the rounded request.
    if (m_capacity <= 0x7FFFFFFFul / sizeof(OrvZipFileEntry) && wanted < 2 * m_capacity)
        wanted = 2 * m_capacity;
    OrvZipFileEntry* grown = new (std::nothrow) OrvZipFileEntry[wanted];
    if (grown == nullptr) {
        m_lastError = OZF_ERROR_OUT_OF_MEMORY;
        return false;
    }
    // Moving hands over the text pointers, so a name returned earlier keeps its address, while
    // pointers and references to entries die with the old array.
    for (unsigned long i = 0; i < m_capacity; ++i)
        grown[i] = std::move(m_catalogue[i]);
    delete[] m_catalogue;
    m_catalogue = grown;
    m_capacity = wanted;
    return true;
}

// The error is reset on every look-up, so after an accessor GetLastError speaks of that call
// alone. The pointer holds until the catalogue grows, is compacted or is freed.
OrvZipFileEntry* OrvZipFile::Entry(unsigned long index) {
    m_lastError = OZF_ERROR_NONE;
    if (m_catalogue == nullptr || index >= m_count) {
        m_lastError = OZF_ERROR_BAD_INDEX;
        return nullptr;
    }
    return &m_catalogue[index];
}

unsigned long OrvZipFile::GetNumFiles() {
    m_lastError = OZF_ERROR_NONE;
    return m_count;
}

// A linear search in which the first of equal names wins; FirstIndexOfEachName has to agree with
// it. The last error is left alone, so callers reset it themselves.
unsigned long OrvZipFile::GetFileIndex(const char* name) {
    if (m_catalogue == nullptr)
        return 0xFFFFFFFFul;
    for (unsigned long i = 0; i < m_count; ++i) {
        if (EqualsNoCase(m_catalogue[i].StoredName(), name))
            return i;
    }
    return 0xFFFFFFFFul;
}

// The text belongs to the entry and is gone once the entry is renamed, removed or freed.
const char* OrvZipFile::GetFileName(unsigned long index) {
    OrvZipFileEntry* e = Entry(index);
    return e ? e->StoredName() : nullptr;
}

// A result of 0 may be an empty member or a bad index; GetLastError tells which.
unsigned long OrvZipFile::GetFileSize(unsigned long index) {
    OrvZipFileEntry* e = Entry(index);
    return e ? e->uncompressedSize : 0;
}

unsigned long OrvZipFile::GetFileCompressedSize(unsigned long index) {
    OrvZipFileEntry* e = Entry(index);
    return e ? e->compressedSize : 0;
}

FILETIME OrvZipFile::GetFileTimeStamp(unsigned long index) {
    OrvZipFileEntry* e = Entry(index);
    return e ? e->timeStamp : FILETIME{0, 0};
}

unsigned long OrvZipFile::GetFileAttributesA(unsigned long index) {
    OrvZipFileEntry* e = Entry(index);
    return e ? e->attributes : 0;
}

// Reading and writing both count from this offset, so it is set before Open, and again after
// Clear, which puts it back to 0.
void OrvZipFile::SetHeaderOffset(unsigned long offset) {
    m_headerOffset = offset;
}

// When off, every BackupStep succeeds without doing anything. WriteArchive builds its new file
// apart from the archive either way.
void OrvZipFile::SetUseBackupFile(bool on) {
    m_useBackupFile = on;
}
bool OrvZipFile::GetUseBackupFile() const {
    return m_useBackupFile;
}
void OrvZipFile::SetRestoreAttributes(bool on) {
    m_restoreAttributes = on;
}
bool OrvZipFile::GetRestoreAttributes() const {
    return m_restoreAttributes;
}
void OrvZipFile::SetRestoreTimeStamp(bool on) {
    m_restoreTimeStamp = on;
}
bool OrvZipFile::GetRestoreTimeStamp() const {
    return m_restoreTimeStamp;
}

void OrvZipFile::SetExtractReadOnlyOverWrite(OZF_EXTRACT_READONLY_OVERWRITE policy) {
    m_readOnlyOverWrite = policy;
}

OZF_EXTRACT_READONLY_OVERWRITE OrvZipFile::GetExtractReadOnlyOverWrite() const {
    return m_readOnlyOverWrite;
}

void OrvZipFile::SetOverWritePrompt(const char* text) {
    // Null is stored as an empty text, so after one successful call the prompt is never null
    // again.
    if (text == nullptr)
        text = "";
    size_t len = std::strlen(text);
    char* copy = new (std::nothrow) char[len + 1];
    if (copy == nullptr)
        return; // the setting stays as it was
    // The old text is freed only after this copy, so the pointer that GetOverWritePrompt returned
    // may be passed back in.
    std::memcpy(copy, text, len + 1);
    delete[] m_overWritePrompt;
    m_overWritePrompt = copy;
}

// The pointer holds until the next successful SetOverWritePrompt or the end of the object.
const char* OrvZipFile::GetOverWritePrompt() const {
    return m_overWritePrompt;
}
