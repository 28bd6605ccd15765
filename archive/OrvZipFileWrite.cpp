// OrvZipFile: adding, saving and removing members, and the work copy that makes a change
// all-or-nothing.
#include "OrvZipFile.h"

#include "BoundedText.h"
#include "OzfFormat.h"
#include "OzfNames.h"
#include "OzfWin32.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr DWORD kCopyChunk = 16384;

bool CurrentPosition(HANDLE file, unsigned long* position) {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(file, zero, &at, FILE_CURRENT) || at.QuadPart > 0xFFFFFFFFll)
        return false;
    *position = static_cast<unsigned long>(at.QuadPart);
    return true;
}

// Opens the source the way the C library's fopen(..., "rb") would, shared for writing as well.
HANDLE OpenSharedForReading(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

} // namespace

bool OrvZipFile::DefaultName(const char* path, char* name, char* fullPath) {
    char folder[ozf::kPathCapacity];
    char file[ozf::kPathCapacity];
    bool whole = SplitPath(path, folder, file);
    return ozf::DefaultMemberName(folder, file, m_folder, name, fullPath) && whole;
}

void OrvZipFile::GetDefFileName(const char* path, char* name, char* fullPath) {
    DefaultName(path, name, fullPath);
}

bool OrvZipFile::AddFile(const char* path, const char* name) {
    m_lastError = OZF_ERROR_NONE;
    char defName[ozf::kPathCapacity];
    char fullPath[ozf::kPathCapacity];
    const char* stored = nullptr;
    std::unique_ptr<char[]> storedCopy;
    if (path != nullptr) {
        if (m_mode == OZF_MODE_READ) {
            m_lastError = OZF_ERROR_READ_ONLY;
            return false;
        }
        if (!DefaultName(path, defName, fullPath)) { // the source cannot be named whole
            m_lastError = OZF_ERROR_COMPRESS;
            return false;
        }
        stored = defName;
        if (name != nullptr) {
            // Keep a copy: name may point into the catalogue, which the removal below changes.
            size_t len = std::strlen(name);
            storedCopy.reset(new (std::nothrow) char[len + 1]);
            if (!storedCopy) {
                m_lastError = OZF_ERROR_OUT_OF_MEMORY;
                return false;
            }
            std::memcpy(storedCopy.get(), name, len + 1);
            stored = storedCopy.get();
        }
        unsigned long existing = GetFileIndex(stored);
        if (existing != 0xFFFFFFFFul && !RemoveFile(existing))
            return false;
    }
    if (m_count == m_capacity && !ReserveEntries(m_count + 1))
        return false;
    OrvZipFileEntry& entry = m_catalogue[m_count];
    entry.Reset();
    if (path != nullptr &&
        (!entry.SetStoredName(stored, std::strlen(stored)) || !entry.SetSourcePath(fullPath))) {
        entry.Reset();
        m_lastError = OZF_ERROR_OUT_OF_MEMORY;
        return false;
    }
    ++m_count;
    if (path == nullptr)
        return true;
    if (m_trailerPosition == 0)
        return WriteArchive();
    return AppendMember(entry);
}

bool OrvZipFile::AddFiles(unsigned long count, const char** paths) {
    m_lastError = OZF_ERROR_NONE;
    if (count == 0)
        return true;
    if (count > 0xFFFFFFFFul - m_count || !ReserveEntries(m_count + count))
        return false;
    for (unsigned long i = 0; i < count; ++i) {
        if (!AddFile(paths[i], nullptr))
            return false;
    }
    return true;
}

bool OrvZipFile::Save() {
    m_lastError = OZF_ERROR_NONE;
    if (m_mode == OZF_MODE_READ) {
        m_lastError = OZF_ERROR_READ_ONLY;
        return false;
    }
    return WriteArchive();
}

bool OrvZipFile::SeekTo(unsigned long position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (m_file == INVALID_HANDLE_VALUE || !SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN)) {
        m_lastError = OZF_ERROR_READ;
        return false;
    }
    return true;
}

bool OrvZipFile::WriteBytes(const void* data, unsigned long size) {
    DWORD written = 0;
    if (m_file == INVALID_HANDLE_VALUE) {
        m_lastError = OZF_ERROR_NOT_OPEN;
        return false;
    }
    if (!WriteFile(m_file, data, size, &written, nullptr) || written != size) {
        m_lastError = OZF_ERROR_WRITE;
        return false;
    }
    return true;
}

bool OrvZipFile::WriteArchive() {
    m_lastError = OZF_ERROR_NONE;
    // Members read back from the file exist nowhere else: writing anew would lose them.
    for (unsigned long i = 0; i < m_count; ++i) {
        if (m_catalogue[i].SourcePath()[0] == '\0') {
            m_lastError = OZF_ERROR_COMPRESS;
            return false;
        }
    }
    if (!SeekTo(m_headerOffset))
        return false;

    uint8_t header[ozf::kHeaderSize];
    ozf::EncodeHeader(header);
    bool ok = WriteBytes(header, sizeof header);
    if (ok)
        m_formatVersion = ozf::kFormatVersion;
    // Members already in the file exactly as they would be written again stay where they are;
    // from the first one that is not, everything is written anew.
    unsigned long position = m_headerOffset + ozf::kHeaderSize;
    unsigned long i = 0;
    for (; ok && i < m_count && MemberStillCurrent(m_catalogue[i], position); ++i)
        position = m_catalogue[i].dataOffset + m_catalogue[i].compressedSize;
    ok = ok && SeekTo(position);
    for (; ok && i < m_count; ++i)
        ok = WriteMember(m_catalogue[i]);
    ok = ok && WriteTrailer();
    if (ok && !SetEndOfFile(m_file)) { // nothing stale may follow the trailer
        m_lastError = OZF_ERROR_WRITE;
        ok = false;
    }
    if (!ok) {
        Close();
        DeleteFileA(m_path);
    }
    return ok;
}

// True when the member's record and data at position are what WriteMember would write for it
// now: the record where it belongs, the source file with the size, time stamp and attributes the
// record holds, and its bytes with the CRC-32 and length in the stored gzip trailer. The gzip
// writer is deterministic, so the stored data is then the data compression would make again.
bool OrvZipFile::MemberStillCurrent(const OrvZipFileEntry& entry, unsigned long position) {
    unsigned long recordLength =
        ozf::kMemberFixedSize + static_cast<unsigned long>(std::strlen(entry.StoredName())) + 1;
    if (entry.dataOffset == 0 || entry.recordOffset != position ||
        entry.dataOffset - entry.recordOffset != recordLength || entry.compressedSize < 18)
        return false;

    FileHandle source(ozf::OpenForSequentialRead(entry.SourcePath()));
    if (!source.IsValid())
        return false;
    FILETIME written;
    LARGE_INTEGER size;
    if (!GetFileTime(source.Get(), nullptr, nullptr, &written) ||
        !GetFileSizeEx(source.Get(), &size) ||
        written.dwLowDateTime != entry.timeStamp.dwLowDateTime ||
        written.dwHighDateTime != entry.timeStamp.dwHighDateTime ||
        static_cast<unsigned long>(size.QuadPart) != entry.uncompressedSize ||
        ::GetFileAttributesA(entry.SourcePath()) != entry.attributes)
        return false;

    uint8_t tail[8];
    DWORD got = 0;
    if (!SeekTo(entry.dataOffset + entry.compressedSize - sizeof tail) ||
        !ReadFile(m_file, tail, sizeof tail, &got, nullptr) || got != sizeof tail) {
        m_lastError = OZF_ERROR_NONE;
        return false;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    char block[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(source.Get(), block, sizeof block, &n, nullptr))
            return false;
        if (n == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block), n);
    }
    return ozf::GetU32(tail) == static_cast<uint32_t>(crc) &&
           ozf::GetU32(tail + 4) == entry.uncompressedSize;
}

// Writes the member record at the current position and the source compressed straight behind
// it; the record's sizes are written once the data is in. Nothing is written when the source
// cannot be opened.
bool OrvZipFile::WriteMember(OrvZipFileEntry& entry) {
    // The source is read, and its size and time stamp taken, through one handle that lets no one
    // write to it meanwhile. A source that can only be opened shared for writing compresses but
    // cannot give its facts.
    FileHandle source(ozf::OpenForSequentialRead(entry.SourcePath()));
    if (!source.IsValid()) {
        FileHandle shared(OpenSharedForReading(entry.SourcePath()));
        m_lastError = shared.IsValid() ? OZF_ERROR_OPEN_FILE : OZF_ERROR_COMPRESS;
        return false;
    }
    unsigned long position = 0;
    if (!CurrentPosition(m_file, &position)) {
        m_lastError = OZF_ERROR_READ;
        return false;
    }
    size_t nameLength = std::strlen(entry.StoredName());
    uint8_t head[ozf::kMemberFixedSize];
    ozf::EncodeMemberHead(head, ozf::MemberRecord(), static_cast<uint32_t>(nameLength));
    if (!WriteBytes(head, sizeof head) ||
        !WriteBytes(entry.StoredName(), static_cast<unsigned long>(nameLength + 1)))
        return false;
    unsigned long recordLength = ozf::kMemberFixedSize + nameLength + 1;

    ozf::HandleByteSource in(source.Get());
    ozf::HandleByteSink out(m_file);
    ozf::EncodeResult encoded = ozf::EncodeMemberData(in, out);
    if (encoded.status != ozf::EncodeStatus::Done) {
        m_lastError = encoded.status == ozf::EncodeStatus::WriteFailed ? OZF_ERROR_WRITE
                                                                       : OZF_ERROR_COMPRESS;
        return false;
    }
    if (uint64_t(position) + recordLength + encoded.writtenLength > 0xFFFFFFFFull) {
        m_lastError = OZF_ERROR_WRITE; // past what a 32-bit position can reach
        return false;
    }
    FILETIME written;
    if (GetFileTime(source.Get(), nullptr, nullptr, &written))
        entry.timeStamp = written;
    entry.uncompressedSize = ::GetFileSize(source.Get(), nullptr);
    source.Close();
    DWORD attributes = ::GetFileAttributesA(entry.SourcePath());
    entry.attributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
    entry.compressedSize = static_cast<unsigned long>(encoded.writtenLength);
    entry.recordOffset = position;
    entry.dataOffset = position + recordLength;

    ozf::MemberRecord record;
    record.compressedSize = entry.compressedSize;
    record.uncompressedSize = entry.uncompressedSize;
    record.timeLow = entry.timeStamp.dwLowDateTime;
    record.timeHigh = entry.timeStamp.dwHighDateTime;
    record.attributes = entry.attributes;
    ozf::EncodeMemberHead(head, record, static_cast<uint32_t>(nameLength));
    return SeekTo(position) && WriteBytes(head, sizeof head) &&
           SeekTo(entry.dataOffset + entry.compressedSize);
}

bool OrvZipFile::WriteTrailer() {
    unsigned long position = 0;
    if (m_file == INVALID_HANDLE_VALUE) {
        m_lastError = OZF_ERROR_NOT_OPEN;
        return false;
    }
    if (!CurrentPosition(m_file, &position)) {
        m_lastError = OZF_ERROR_READ;
        return false;
    }
    m_trailerPosition = position;
    uint32_t total = 0;
    for (unsigned long i = 0; i < m_count; ++i)
        total += m_catalogue[i].uncompressedSize;
    uint8_t trailer[ozf::kTrailerSize];
    ozf::EncodeTrailer(trailer, m_count, total, position - m_headerOffset + ozf::kTrailerSize);
    return WriteBytes(trailer, sizeof trailer);
}

bool OrvZipFile::AppendMember(OrvZipFileEntry& entry) {
    if (!BackupStep(BACKUP_BEGIN))
        return false;
    if (!SeekTo(m_trailerPosition) || !WriteMember(entry) || !WriteTrailer()) {
        BackupStep(BACKUP_ROLLBACK);
        return false;
    }
    return BackupStep(BACKUP_COMMIT);
}

bool OrvZipFile::RemoveFile(unsigned long index) {
    m_lastError = OZF_ERROR_NONE;
    if (m_mode == OZF_MODE_READ) {
        m_lastError = OZF_ERROR_READ_ONLY;
        return false;
    }
    if (m_catalogue == nullptr || index >= m_count) {
        m_lastError = OZF_ERROR_BAD_INDEX;
        return false;
    }
    m_catalogue[index].removalMark = true;
    return RemoveMarked();
}

bool OrvZipFile::RemoveFile(const char* name) {
    m_lastError = OZF_ERROR_NONE;
    unsigned long index = GetFileIndex(name);
    if (index == 0xFFFFFFFFul)
        return false;
    return RemoveFile(index);
}

bool OrvZipFile::RemoveFiles(unsigned long count, const char** names) {
    m_lastError = OZF_ERROR_NONE;
    if (m_mode == OZF_MODE_READ) {
        m_lastError = OZF_ERROR_READ_ONLY;
        return false;
    }
    for (unsigned long i = 0; names != nullptr && i < count; ++i) {
        unsigned long index = GetFileIndex(names[i]);
        if (index != 0xFFFFFFFFul)
            m_catalogue[index].removalMark = true;
    }
    return RemoveMarked();
}

bool OrvZipFile::RemoveMarked() {
    if (m_count == 0)
        return true;
    if (!BackupStep(BACKUP_BEGIN))
        return false;

    unsigned long writePosition = m_catalogue[0].recordOffset;
    unsigned long removedBytes = 0;
    unsigned long removedCount = 0;
    for (unsigned long i = 0; i < m_count; ++i) {
        OrvZipFileEntry& entry = m_catalogue[i];
        unsigned long extent = entry.compressedSize + (entry.dataOffset - entry.recordOffset);
        if (entry.removalMark) {
            removedBytes += extent;
            ++removedCount;
            continue;
        }
        if (removedBytes > 0) {
            if (!MoveBlock(writePosition, entry.recordOffset, extent))
                break;
            entry.recordOffset -= removedBytes;
            entry.dataOffset -= removedBytes;
            m_catalogue[i - removedCount] = std::move(entry);
        }
        writePosition += extent;
    }

    if (m_lastError != OZF_ERROR_NONE) {
        BackupStep(BACKUP_ROLLBACK);
        return false;
    }
    for (unsigned long i = m_count - removedCount; i < m_count; ++i)
        m_catalogue[i].Reset();
    m_count -= removedCount;
    if (!SeekTo(writePosition) || !WriteTrailer()) {
        BackupStep(BACKUP_ROLLBACK);
        return false;
    }
    if (!SetEndOfFile(m_file)) {
        m_lastError = OZF_ERROR_WRITE;
        BackupStep(BACKUP_ROLLBACK);
        return false;
    }
    return BackupStep(BACKUP_COMMIT);
}

bool OrvZipFile::MoveBlock(unsigned long target, unsigned long source, unsigned long size) {
    if (size == 0)
        return true;
    char chunk[kCopyChunk];
    unsigned long chunks = size / kCopyChunk + (size % kCopyChunk != 0 ? 1 : 0);
    unsigned long done = 0;
    for (unsigned long i = 0; i < chunks; ++i) {
        DWORD want = size - done < kCopyChunk ? size - done : kCopyChunk;
        DWORD got = 0;
        if (!SeekTo(source + done))
            return false;
        if (!ReadFile(m_file, chunk, want, &got, nullptr)) {
            m_lastError = OZF_ERROR_READ;
            return false;
        }
        if (got == 0)
            break;
        if (!SeekTo(target + done))
            return false;
        if (!WriteBytes(chunk, got))
            return false;
        done += got;
    }
    if (done != size) {
        m_lastError = OZF_ERROR_WRITE;
        return false;
    }
    return true;
}

bool OrvZipFile::Reopen() {
    OZF_ERROR failure = m_lastError;
    bool ok = Open(nullptr, OZF_MODE_READ);
    if (failure != OZF_ERROR_NONE)
        m_lastError = failure;
    return ok;
}

bool OrvZipFile::BackupStep(int step) {
    if (!m_useBackupFile)
        return true;
    switch (step) {
    case BACKUP_BEGIN: {
        Close();
        const char* shared = ozf::GetTempName();
        if (shared == nullptr) {
            m_lastError = OZF_ERROR_BACKUP;
            Reopen();
            return false;
        }
        CopyText(m_workPath, sizeof m_workPath, shared);
        if (!CopyFileA(m_path, m_workPath, FALSE)) {
            m_lastError = OZF_ERROR_BACKUP;
            DeleteFileA(m_workPath);
            Reopen();
            return false;
        }
        m_file = CreateFileA(m_workPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
        if (m_file == INVALID_HANDLE_VALUE) {
            m_lastError = OZF_ERROR_OPEN_TEMP_FILE;
            DeleteFileA(m_workPath);
            Reopen();
            return false;
        }
        return true;
    }
    case BACKUP_COMMIT:
        Close();
        if (!CopyFileA(m_workPath, m_path, FALSE)) {
            m_lastError = OZF_ERROR_COMMIT;
            DeleteFileA(m_workPath);
            Reopen();
            return false;
        }
        if (!OpenArchiveForWriting(m_path)) {
            m_lastError = OZF_ERROR_OPEN_FILE;
            DeleteFileA(m_workPath);
            return false;
        }
        DeleteFileA(m_workPath);
        return true;
    case BACKUP_ROLLBACK:
        Close();
        DeleteFileA(m_workPath);
        return Reopen();
    default:
        m_lastError = OZF_ERROR_BAD_BACKUP_STEP;
        return false;
    }
}
