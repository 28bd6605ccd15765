// Win32 helpers internal to the archive library: files read and written through the member data
// code, temporary files, folders and the writing of extracted files.
#pragma once

#include "OzfFormat.h"
#include "OzfMemberData.h"
#include "OzfNames.h"
#include "OzfTypes.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"

#include <windows.h>

namespace ozf {

// Opens an existing file for reading, shared for reading, with the sequential-scan hint.
HANDLE OpenForSequentialRead(const char* path);

// Makes temp a new, empty, uniquely named file with the prefix "ozf" in the folder of path (the
// current folder when path names none), held open: it goes with its handle, also when the
// process is killed, unless it takes its real name. False, nothing held, when none can be made.
bool MakeTempBeside(const char* path, HeldTemporaryFile& temp);

// Creates every missing folder of path, the deepest last (tried first, so that a folder whose
// parent is there costs one call); drive roots are never created, and failures are passed over.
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
    Failed,     // refused, not written whole, the data cut short or corrupt, or not put in place
    ReadFailed, // the member's data could not be read
};

// Writes the size bytes of member data that data gives from its position, decoded as the gzip
// file reader decodes them (DecodeMemberData), to dest with attributes, under the read-only
// policy (asked once the data has been decoded); a read-only dest may be confirmed through a
// Yes/No prompt owned by the window that has the focus then. A dest that is not there yet is made under its name, marked for
// deletion, and kept only when decoding succeeded and gave exactly expectedLength bytes (compared
// in 64 bits: decoding stops once it passes them); where dest is there, the data is decoded into
// a new file beside it, which replaces it only then. The new file takes its attributes as it is
// kept; on every failure, and when the process is killed, dest stays as it was (or not there)
// and the new file goes. With stamp given, the new file's last-write time becomes *stamp: through
// the handle that wrote it, or, for a file made read-only, only when it can be opened again for
// writing once in place (which Windows refuses).
DecompressResult DecompressFile(ByteSource& data, uint32_t size, uint32_t expectedLength,
                                const char* dest, DWORD attributes,
                                OZF_EXTRACT_READONLY_OVERWRITE policy, const char* messageFormat,
                                const char* caption, const FILETIME* stamp);

} // namespace ozf
