// OrvZipFile: one archive file (.ozf) and its in-memory catalogue.
//
// Operations never throw. Each reports through its result (false, null, 0 or 0xFFFFFFFF) and
// keeps the reason in the object's last error code (GetLastError), which most of them reset to
// OZF_ERROR_NONE first. Texts are zero-terminated 8-bit strings; paths hold at most 259
// characters.
#pragma once

#include "OzfTypes.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"

#include <windows.h>

// The programs export the archive class by its decorated names.
#define OZF_API __declspec(dllexport)

// One catalogue entry. Owns its two texts; an empty text is kept as no allocation.
struct OZF_API OrvZipFileEntry {
    char* storedName = nullptr; // name in the archive
    char* sourcePath = nullptr; // file the member is made from; empty for members read back
    unsigned long uncompressedSize = 0;
    unsigned long compressedSize = 0;
    FILETIME timeStamp = {0, 0};
    unsigned long attributes = 0;
    unsigned long recordOffset = 0;
    unsigned long dataOffset = 0;
    bool removalMark = false;

    OrvZipFileEntry() = default;
    ~OrvZipFileEntry();
    OrvZipFileEntry(const OrvZipFileEntry&) = delete;
    OrvZipFileEntry& operator=(const OrvZipFileEntry&) = delete;
    OrvZipFileEntry(OrvZipFileEntry&& other) noexcept;
    OrvZipFileEntry& operator=(OrvZipFileEntry&& other) noexcept;

    // Copies both texts and every other field; false (and this entry reset) when a text cannot
    // be allocated.
    bool CopyFrom(const OrvZipFileEntry& other);
    // Both texts empty, every number and the mark zero.
    void Reset();
    // Replace a text with a copy of the first len characters of text; false without memory
    // (the old text then stays).
    bool SetStoredName(const char* text, size_t len);
    bool SetSourcePath(const char* text);

    const char* StoredName() const { return storedName ? storedName : ""; }
    const char* SourcePath() const { return sourcePath ? sourcePath : ""; }
};

class OZF_API OrvZipFile {
public:
    explicit OrvZipFile(const char* path = nullptr, OZF_MODE mode = OZF_MODE_READ);
    ~OrvZipFile();
    OrvZipFile(const OrvZipFile&) = delete;
    OrvZipFile& operator=(const OrvZipFile&) = delete;

    // Opens path (null: the current archive path again) and reads its catalogue. OZF_MODE_READ:
    // the file must exist and may be read by others meanwhile. Any other mode: read and write,
    // not shared, created empty when missing. True when opened and the catalogue is valid; after
    // a format error the file stays open and the members read before it stay listed.
    bool Open(const char* path, OZF_MODE mode);
    // Closes the file; catalogue, paths and settings stay.
    void Close();
    // Closes, empties the paths, frees the catalogue; counts, error, version and offsets become 0.
    void Clear();
    bool IsOpen() const;
    const char* GetFileName() const;
    OZF_ERROR GetLastError();

    unsigned long GetNumFiles();
    // Index of the first member named name ignoring ASCII letter case; 0xFFFFFFFF when none.
    unsigned long GetFileIndex(const char* name);
    // Accessors by index: a bad index sets OZF_ERROR_BAD_INDEX and returns null, 0 or a zero
    // FILETIME.
    const char* GetFileName(unsigned long index);
    unsigned long GetFileSize(unsigned long index);
    unsigned long GetFileCompressedSize(unsigned long index);
    FILETIME GetFileTimeStamp(unsigned long index);
    unsigned long GetFileAttributesA(unsigned long index);

    // Position of the archive inside its file; used from the next Open on.
    void SetHeaderOffset(unsigned long offset);

    void SetUseBackupFile(bool on);
    bool GetUseBackupFile() const;
    void SetRestoreAttributes(bool on);
    bool GetRestoreAttributes() const;
    void SetRestoreTimeStamp(bool on);
    bool GetRestoreTimeStamp() const;
    void SetExtractReadOnlyOverWrite(OZF_EXTRACT_READONLY_OVERWRITE policy);
    OZF_EXTRACT_READONLY_OVERWRITE GetExtractReadOnlyOverWrite() const;
    // Stores a copy of text: the message of the read-only prompt, with one %s for the path.
    void SetOverWritePrompt(const char* text);
    // The stored copy, or null before the first SetOverWritePrompt.
    const char* GetOverWritePrompt() const;

    // Changes keep the archive held, shared with no one, from Open to Close. With the work copy
    // on (the default) each change is made on a copy in the archive's own folder that replaces
    // the archive in one rename once it is complete: the archive's name holds the old archive or
    // the new one, never a cut one. A failed change leaves the old archive byte for byte and the
    // object open on it in OZF_MODE_READ. With the work copy off a member is appended in place
    // and a failure puts the old trailer back; removal then moves members in place.
    //
    // Adds the file path under name (null: GetDefFileName's name), replacing a member of that
    // name; the new member takes the last index. A null path appends a blank entry only.
    bool AddFile(const char* path, const char* name = nullptr);
    bool AddFiles(unsigned long count, const char** paths);
    // Writes the whole archive anew from the header offset, into a new file beside it that
    // replaces it when complete. Fails with OZF_ERROR_COMPRESS, writing nothing, when a member
    // has no source file (it was read from the archive). After a failure the object is closed,
    // and the archive is as it was (an empty one is deleted).
    bool Save();
    bool RemoveFile(unsigned long index);
    // A name that is not there gives false with OZF_ERROR_NONE.
    bool RemoveFile(const char* name);
    bool RemoveFiles(unsigned long count, const char** names);
    // Default stored name and full path of the file path; both buffers hold 260 characters.
    void GetDefFileName(const char* path, char* name, char* fullPath);

    // Extracts the member name to dest (null: the name itself when it has a drive, else below
    // the archive folder). A name not in the archive gives false with OZF_ERROR_NONE. The member
    // is decoded into a new file beside dest, which replaces dest only when the data tested good
    // and has the recorded length; on any failure dest stays as it was and nothing else is left.
    bool ExtractFile(const char* name, const char* dest = nullptr);
    // Extracts the member into dir. A name that would leave dir or name anything but a plain
    // file in it is refused with OZF_ERROR_DECOMPRESS and nothing is written.
    bool ExtractFileToDir(const char* dir, const char* name, const char* dest = nullptr);
    // names null: every member. Stops at the first failure.
    bool ExtractFiles(unsigned long count, const char** names, const char** dests = nullptr);
    bool ExtractFilesToDir(const char* dir, unsigned long count, const char** names);

private:
    enum BackupStepKind { BACKUP_BEGIN = 0, BACKUP_COMMIT = 1, BACKUP_ROLLBACK = 2 };
    class CatalogueReader;
    friend class CatalogueReader;

    bool SplitPath(const char* path, char* folder, char* file);
    bool DefaultName(const char* path, char* name, char* fullPath, bool* nameWhole = nullptr);
    bool ReadCatalogue();
    bool ExtractEntry(unsigned long index, const char* dest);
    // The destination of ExtractFileToDir (ozf::PlaceInFolder); false with OZF_ERROR_DECOMPRESS.
    bool PlaceInDir(const char* dir, const char* name, const char* dest, char* destination);
    // For each index, the first index whose stored name equals its own (ignoring ASCII case):
    // what a look-up by name would find. Null without memory.
    unsigned long* FirstIndexOfEachName();
    bool ReserveEntries(unsigned long n);
    OrvZipFileEntry* Entry(unsigned long index); // null (and OZF_ERROR_BAD_INDEX) when bad

    bool OpenArchiveForWriting(const char* path);
    bool Reopen();
    bool BackupStep(int step);
    // A new file beside the archive, held by m_workCopy and open as target; false with
    // OZF_ERROR_OPEN_TEMP_FILE.
    bool MakeWorkFile(FileHandle& target);
    // Copies the bytes [from, to) of the archive file that source holds to target's position.
    bool CopyRange(HANDLE source, unsigned long from, unsigned long to, HANDLE target);
    // Puts the completed work file in place of the archive and holds the archive again; false
    // with OZF_ERROR_COMMIT (the old archive stays, the work file is gone) or OZF_ERROR_OPEN_FILE.
    bool CommitWorkFile();
    bool UndoAppendInPlace(unsigned long trailerPosition, const unsigned char* oldTail,
                           unsigned long tailLength);
    bool AppendMember(OrvZipFileEntry& entry);
    bool RemoveMarked();
    bool MoveBlock(unsigned long target, unsigned long source, unsigned long size);
    bool WriteArchive();
    bool WriteMember(OrvZipFileEntry& entry);
    bool MemberStillCurrent(const OrvZipFileEntry& entry, unsigned long position);
    bool WriteTrailer();
    bool WriteBytes(const void* data, unsigned long size);
    bool SeekTo(unsigned long position);
    // Seeks to the member's data; false (OZF_ERROR_READ, or OZF_ERROR_WRITE_TEMP_FILE when the
    // file ends before the data does) when it cannot all be read from there.
    bool MemberDataPresent(const OrvZipFileEntry& entry);

    char m_path[260];
    char m_folder[260];
    HeldTemporaryFile m_workCopy; // the work copy (or the new archive) while a change runs
    unsigned long m_count;
    unsigned long m_capacity;
    OrvZipFileEntry* m_catalogue;
    FileHandle m_file; // the archive, or the work copy while a change runs
    FileHandle m_held; // the archive while a change runs on the work copy
    OZF_MODE m_mode;
    OZF_ERROR m_lastError;
    unsigned long m_formatVersion;
    unsigned long m_headerOffset;
    unsigned long m_trailerPosition;
    bool m_useBackupFile;
    bool m_restoreAttributes;
    bool m_restoreTimeStamp;
    OZF_EXTRACT_READONLY_OVERWRITE m_readOnlyOverWrite;
    char* m_overWritePrompt;
};
