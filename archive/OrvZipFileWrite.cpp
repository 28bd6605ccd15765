// OrvZipFile: adding, saving and removing members, and the work copy that makes a change
// all-or-nothing.
#include "OrvZipFile.h"

#include "BoundedText.h"
#include "FileCalls.h"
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
    return files::Create(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
}

bool FileSize(HANDLE file, unsigned long* size) {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(file, &s) || s.QuadPart > 0xFFFFFFFFll)
        return false;
    *size = static_cast<unsigned long>(s.QuadPart);
    return true;
}

// Trailers longer than this are not kept for putting back after a failed append in place.
constexpr unsigned long kUndoTailLimit = 64;

} // namespace

bool OrvZipFile::DefaultName(const char* path, char* name, char* fullPath, bool* nameWhole) {
    char folder[ozf::kPathCapacity];
    char file[ozf::kPathCapacity];
    bool whole = SplitPath(path, folder, file);
    return ozf::DefaultMemberName(folder, file, m_folder, name, fullPath, nameWhole) && whole;
}

void OrvZipFile::GetDefFileName(const char* path, char* name, char* fullPath) {
    // Both texts are cut to fit, as the caller's fields are.
    (void)DefaultName(path, name, fullPath);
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
        // The source cannot be named whole, or a cut default name would be another member's.
        bool nameWhole = true;
        if (!DefaultName(path, defName, fullPath, &nameWhole) || (name == nullptr && !nameWhole)) {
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
    if (!m_file.IsValid() || !SetFilePointerEx(m_file.Get(), to, nullptr, FILE_BEGIN)) {
        m_lastError = OZF_ERROR_READ;
        return false;
    }
    return true;
}

bool OrvZipFile::WriteBytes(const void* data, unsigned long size) {
    DWORD written = 0;
    if (!m_file.IsValid()) {
        m_lastError = OZF_ERROR_NOT_OPEN;
        return false;
    }
    if (!files::Write(m_file.Get(), data, size, &written) || written != size) {
        m_lastError = OZF_ERROR_WRITE;
        return false;
    }
    return true;
}

bool OrvZipFile::MakeWorkFile(FileHandle& target) {
    if (!ozf::MakeTempBeside(m_path, m_workCopy)) {
        m_lastError = OZF_ERROR_BACKUP;
        return false;
    }
    // A handle of the change's own to the work copy, which goes when both are closed: the work
    // copy cannot be opened again by its name, which is to be deleted.
    HANDLE own = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), m_workCopy.Handle(), GetCurrentProcess(), &own, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
        own = INVALID_HANDLE_VALUE;
    target = FileHandle(own);
    if (!target.IsValid()) {
        m_lastError = OZF_ERROR_OPEN_TEMP_FILE;
        m_workCopy.Delete();
        return false;
    }
    return true;
}

bool OrvZipFile::CopyRange(HANDLE source, unsigned long from, unsigned long to, HANDLE target) {
    LARGE_INTEGER at;
    at.QuadPart = from;
    if (!SetFilePointerEx(source, at, nullptr, FILE_BEGIN))
        return false;
    char chunk[kCopyChunk];
    while (from < to) {
        DWORD want = to - from < kCopyChunk ? to - from : kCopyChunk;
        DWORD got = 0, written = 0;
        if (!files::Read(source, chunk, want, &got) || got != want ||
            !files::Write(target, chunk, got, &written) || written != got)
            return false;
        from += got;
    }
    return true;
}

bool OrvZipFile::CommitWorkFile() {
    bool flushed = files::Flush(m_file.Get());
    m_file.Close();
    m_held.Close(); // from here to the rename below another program could take the archive
    if (!flushed || !m_workCopy.Commit(m_path, true)) {
        m_lastError = OZF_ERROR_COMMIT;
        m_workCopy.Delete();
        return false;
    }
    if (!OpenArchiveForWriting(m_path)) {
        m_lastError = OZF_ERROR_OPEN_FILE;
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
    unsigned long oldSize = 0;
    if (!SeekTo(m_headerOffset) || !FileSize(m_file.Get(), &oldSize)) {
        m_lastError = OZF_ERROR_READ;
        return false;
    }
    // Members already in the file exactly as they would be written again are copied from it;
    // from the first one that is not, everything is written anew.
    unsigned long position = m_headerOffset + ozf::kHeaderSize;
    unsigned long i = 0;
    for (; i < m_count && MemberStillCurrent(m_catalogue[i], position); ++i)
        position = m_catalogue[i].dataOffset + m_catalogue[i].compressedSize;
    m_lastError = OZF_ERROR_NONE;

    // The new archive is made whole in a file of its own, which then replaces the old one.
    FileHandle work;
    bool ok = MakeWorkFile(work);
    if (!ok) {
        m_lastError = OZF_ERROR_OPEN_TEMP_FILE;
    } else {
        uint8_t header[ozf::kHeaderSize];
        ozf::EncodeHeader(header);
        DWORD written = 0;
        ok = CopyRange(m_file.Get(), 0, m_headerOffset, work.Get()) &&
             files::Write(work.Get(), header, sizeof header, &written) &&
             written == sizeof header &&
             (i == 0 ||
              CopyRange(m_file.Get(), m_headerOffset + ozf::kHeaderSize, position, work.Get()));
        if (!ok)
            m_lastError = OZF_ERROR_WRITE;
        m_held = std::move(m_file);
        m_file = std::move(work);
    }
    if (ok)
        m_formatVersion = ozf::kFormatVersion;
    for (; ok && i < m_count; ++i)
        ok = WriteMember(m_catalogue[i]);
    ok = ok && WriteTrailer() && CommitWorkFile();
    if (!ok) {
        OZF_ERROR failure = m_lastError;
        Close();
        m_workCopy.Delete();
        // A new archive that never held anything goes; an old one stays as it was.
        if (oldSize == 0 && failure != OZF_ERROR_OPEN_FILE)
            files::Delete(m_path);
        m_lastError = failure;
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
        !files::Read(m_file.Get(), tail, sizeof tail, &got) || got != sizeof tail) {
        m_lastError = OZF_ERROR_NONE;
        return false;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    char block[65536];
    for (;;) {
        DWORD n = 0;
        if (!files::Read(source.Get(), block, sizeof block, &n))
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
    if (!CurrentPosition(m_file.Get(), &position)) {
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
    ozf::HandleByteSink out(m_file.Get());
    ozf::EncodeResult encoded = ozf::EncodeMemberData(in, out);
    if (encoded.status != ozf::EncodeStatus::Done) {
        m_lastError =
            encoded.status == ozf::EncodeStatus::WriteFailed ? OZF_ERROR_WRITE : OZF_ERROR_COMPRESS;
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
    if (!m_file.IsValid()) {
        m_lastError = OZF_ERROR_NOT_OPEN;
        return false;
    }
    if (!CurrentPosition(m_file.Get(), &position)) {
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
    if (m_useBackupFile) {
        if (!BackupStep(BACKUP_BEGIN))
            return false;
        if (!SeekTo(m_trailerPosition) || !WriteMember(entry) || !WriteTrailer()) {
            BackupStep(BACKUP_ROLLBACK);
            return false;
        }
        return BackupStep(BACKUP_COMMIT);
    }
    // In place: what lies from the trailer to the end of the file is kept, to be put back when
    // the append fails part of the way.
    const unsigned long trailerPosition = m_trailerPosition;
    unsigned long size = 0;
    uint8_t tail[kUndoTailLimit];
    DWORD got = 0;
    if (!FileSize(m_file.Get(), &size) || size < trailerPosition) {
        m_lastError = OZF_ERROR_READ;
        return false;
    }
    unsigned long tailLength = size - trailerPosition;
    if (tailLength > sizeof tail)
        tailLength = 0; // not a trailer the writer makes: nothing is kept
    if (!SeekTo(trailerPosition) ||
        (tailLength > 0 &&
         (!files::Read(m_file.Get(), tail, tailLength, &got) || got != tailLength))) {
        m_lastError = OZF_ERROR_READ;
        return false;
    }
    if (SeekTo(trailerPosition) && WriteMember(entry) && WriteTrailer())
        return true;
    OZF_ERROR failure = m_lastError;
    if (tailLength > 0)
        UndoAppendInPlace(trailerPosition, tail, tailLength);
    m_trailerPosition = trailerPosition;
    entry.recordOffset = entry.dataOffset = entry.compressedSize = 0; // not in the file
    m_lastError = failure;
    return false;
}

bool OrvZipFile::UndoAppendInPlace(unsigned long trailerPosition, const unsigned char* oldTail,
                                   unsigned long tailLength) {
    return SeekTo(trailerPosition) && WriteBytes(oldTail, tailLength) &&
           files::SetEnd(m_file.Get());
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

namespace {

bool InFile(const OrvZipFileEntry& entry) {
    return entry.dataOffset != 0; // an entry whose append failed in place was never written
}

} // namespace

// Compaction walks the records themselves from the first removed member to the trailer, so that
// everything between the kept members (records of other types included) moves down with them.
// Earlier trailers are dropped: their member counts would no longer hold.
bool OrvZipFile::RemoveMarked() {
    if (m_count == 0)
        return true;
    if (!BackupStep(BACKUP_BEGIN))
        return false;

    unsigned long next = 0; // the catalogue entry that the next member record is
    while (next < m_count && !(m_catalogue[next].removalMark && InFile(m_catalogue[next])))
        ++next;
    const bool moves = next < m_count;
    unsigned long write = moves ? m_catalogue[next].recordOffset : m_trailerPosition;
    unsigned long runStart = write; // the kept bytes that are yet to move start here
    unsigned long p = write;
    bool ok = !moves || write <= m_trailerPosition;
    if (!ok)
        m_lastError = OZF_ERROR_BAD_FORMAT;
    while (ok && moves && p < m_trailerPosition) {
        uint8_t head[ozf::kHeadSize];
        DWORD got = 0;
        if (!SeekTo(p) || !files::Read(m_file.Get(), head, sizeof head, &got) ||
            got != sizeof head) {
            m_lastError = OZF_ERROR_READ;
            ok = false;
            break;
        }
        unsigned long long extent = ozf::GetU32(head);
        bool drop = false;
        if (head[4] == ozf::kTypeMember) {
            while (next < m_count && !InFile(m_catalogue[next]))
                ++next;
            if (next == m_count || m_catalogue[next].recordOffset != p) {
                m_lastError = OZF_ERROR_BAD_FORMAT;
                ok = false;
                break;
            }
            OrvZipFileEntry& entry = m_catalogue[next++];
            extent += entry.compressedSize;
            drop = entry.removalMark;
            if (!drop) {
                entry.recordOffset -= runStart - write;
                entry.dataOffset -= runStart - write;
            }
        } else if (head[4] == ozf::kTypeTrailer) {
            drop = true;
        }
        if (extent < ozf::kHeadSize || p + extent > m_trailerPosition) {
            m_lastError = OZF_ERROR_BAD_FORMAT;
            ok = false;
            break;
        }
        if (drop) {
            if (!MoveBlock(write, runStart, p - runStart)) {
                ok = false;
                break;
            }
            write += p - runStart;
            runStart = p + static_cast<unsigned long>(extent);
        }
        p += static_cast<unsigned long>(extent);
    }
    if (ok && moves) {
        ok = MoveBlock(write, runStart, m_trailerPosition - runStart);
        write += m_trailerPosition - runStart;
    }
    if (!ok) {
        BackupStep(BACKUP_ROLLBACK);
        return false;
    }

    unsigned long kept = 0;
    for (unsigned long i = 0; i < m_count; ++i) {
        if (m_catalogue[i].removalMark)
            continue;
        if (kept != i)
            m_catalogue[kept] = std::move(m_catalogue[i]);
        ++kept;
    }
    for (unsigned long i = kept; i < m_count; ++i)
        m_catalogue[i].Reset();
    m_count = kept;
    if (!SeekTo(write) || !WriteTrailer()) {
        BackupStep(BACKUP_ROLLBACK);
        return false;
    }
    if (!files::SetEnd(m_file.Get())) {
        m_lastError = OZF_ERROR_WRITE;
        BackupStep(BACKUP_ROLLBACK);
        return false;
    }
    return BackupStep(BACKUP_COMMIT);
}

bool OrvZipFile::MoveBlock(unsigned long target, unsigned long source, unsigned long size) {
    if (size == 0 || target == source)
        return true;
    char chunk[kCopyChunk];
    unsigned long chunks = size / kCopyChunk + (size % kCopyChunk != 0 ? 1 : 0);
    unsigned long done = 0;
    for (unsigned long i = 0; i < chunks; ++i) {
        DWORD want = size - done < kCopyChunk ? size - done : kCopyChunk;
        DWORD got = 0;
        if (!SeekTo(source + done))
            return false;
        if (!files::Read(m_file.Get(), chunk, want, &got)) {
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

// The work copy lies in the archive's own folder, so that it can take the archive's place in one
// rename; the archive stays held meanwhile (m_held), shared with no one.
bool OrvZipFile::BackupStep(int step) {
    if (!m_useBackupFile)
        return true;
    switch (step) {
    case BACKUP_BEGIN: {
        FileHandle work;
        unsigned long size = 0;
        if (!MakeWorkFile(work)) {
            Reopen();
            return false;
        }
        if (!FileSize(m_file.Get(), &size) || !CopyRange(m_file.Get(), 0, size, work.Get())) {
            m_lastError = OZF_ERROR_BACKUP;
            work.Close();
            m_workCopy.Delete();
            Reopen();
            return false;
        }
        m_held = std::move(m_file);
        m_file = std::move(work);
        return true;
    }
    case BACKUP_COMMIT:
        if (CommitWorkFile())
            return true;
        if (m_lastError == OZF_ERROR_COMMIT)
            Reopen();
        return false;
    case BACKUP_ROLLBACK:
        m_file.Close();
        m_workCopy.Delete();
        m_held.Close();
        return Reopen();
    default:
        m_lastError = OZF_ERROR_BAD_BACKUP_STEP;
        return false;
    }
}
