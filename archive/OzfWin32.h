// Win32 helpers internal to the archive library: files read and written through the member data
// code, temporary files, folders and the writing of extracted files.
#pragma once

#include "OzfFormat.h"
#include "OzfMemberData.h"
#include "OzfTypes.h"
#include "Win32Owners.h"

#include <windows.h>

namespace ozf {

// Opens an existing file for reading, shared for reading, with the sequential-scan hint.
HANDLE OpenForSequentialRead(const char* path);

// Creates a new, empty, uniquely named file with the prefix "ozf" in the system's temporary
// folder and returns its name in a buffer that all archive objects share (copy it out at once).
// Null when no name can be had.
const char* GetTempName();

// Creates every missing folder of path, the deepest last; drive roots are never created, and
// failures are passed over.
void CreateFolders(const char* path);

// An open file read through ByteSource; the handle stays its owner's.
class HandleByteSource final : public ByteSource {
public:
    explicit HandleByteSource(HANDLE file) : m_file(file) {}
    bool IsOpen() const override { return m_file != INVALID_HANDLE_VALUE; }
    bool Seek(uint64_t position) override;
    bool Read(void* buf, uint32_t n, uint32_t* got) override;
    bool Size(uint64_t* size) override;

private:
    HANDLE m_file;
};

// Bytes written to an open file; the handle stays its owner's.
class HandleByteSink final : public ByteSink {
public:
    explicit HandleByteSink(HANDLE file) : m_file(file) {}
    bool Write(const void* data, uint32_t n) override;

private:
    HANDLE m_file;
};

enum class DecompressResult {
    Written,
    Failed,     // refused, dest not made or not written whole, or the data cut short or corrupt
    ReadFailed, // the member's data could not be read; dest is gone
};

// Writes the size bytes of member data that data gives from its position, decoded as the gzip
// file reader decodes them (DecodeMemberData) and only when they decode to exactly
// recordedLength bytes, to dest, created anew with attributes, under the
// read-only policy; a read-only dest may be confirmed through a Yes/No prompt owned by owner.
// With stamp given, the new file's last-write time becomes *stamp: through the handle that wrote
// it, or, for a file made read-only, only when it can be opened again for writing (which Windows
// refuses). A dest written in part because the data is cut short or corrupt stays, as the gzip
// reader leaves it; one whose data decodes to another length than recorded does not.
DecompressResult DecompressFile(ByteSource& data, uint32_t size, uint64_t recordedLength,
                                const char* dest,
                                DWORD attributes, OZF_EXTRACT_READONLY_OVERWRITE policy,
                                const char* messageFormat, const char* caption, HWND owner,
                                const FILETIME* stamp);

} // namespace ozf
