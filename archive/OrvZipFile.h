// OrvZipFile: one archive file (.ozf) and its in-memory catalogue.
//
// Operations never throw. Each reports through its result (false, null, 0 or 0xFFFFFFFF) and
// keeps the reason in the object's last error code (GetLastError), which most of them reset to
// OZF_ERROR_NONE first. Texts are zero-terminated 8-bit strings; paths hold at most 259
// characters.
#pragma once

#include "OzfTypes.h"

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

    // Adds the file path under name (null: GetDefFileName's name), replacing a member of that
    // name; the new member takes the last index. A null path appends a blank entry only.
    bool AddFile(const char* path, const char* name = nullptr);
    bool AddFiles(unsigned long count, const char** paths);
    // Writes the whole archive anew from the header offset. Fails with OZF_ERROR_COMPRESS,
    // writing nothing, when a member has no source file (it was read from the archive).
    bool Save();
    bool RemoveFile(unsigned long index);
    // A name that is not there gives false with OZF_ERROR_NONE.
    bool RemoveFile(const char* name);
    bool RemoveFiles(unsigned long count, const char** names);
    // Default stored name and full path of the file path; both buffers hold 260 characters.
    void GetDefFileName(const char* path, char* name, char* fullPath);

    // Extracts the member name to dest (null: the name itself when it has a drive, else below
    // the archive folder). A name not in the archive gives false with OZF_ERROR_NONE.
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
    bool DefaultName(const char* path, char* name, char* fullPath);
    bool ReadCatalogue();
    bool ReserveEntries(unsigned long n);
    OrvZipFileEntry* Entry(unsigned long index); // null (and OZF_ERROR_BAD_INDEX) when bad

    bool OpenArchiveForWriting(const char* path);
    bool Reopen();
    bool BackupStep(int step);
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
    char m_workPath[260];
    unsigned long m_count;
    unsigned long m_capacity;
    OrvZipFileEntry* m_catalogue;
    HANDLE m_file;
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
