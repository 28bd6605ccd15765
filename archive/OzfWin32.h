// Win32 helpers internal to the archive library: owned file handles, temporary files, folders
// and the gzip member data.
#pragma once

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

// Compresses source into target as one gzip file (deflate level 6), operating-system byte 0x0b.
// False when the source cannot be read or the gzip file cannot be written whole.
bool CompressFile(const char* source, const char* target);

// Decompresses the gzip file source into dest (created anew with attributes), under the
// read-only policy; a read-only dest may be confirmed through a Yes/No prompt owned by owner.
// False when refused, when dest cannot be created or written, or when the data is cut short or
// corrupt. Data without the gzip magic bytes is copied as it is.
bool DecompressFile(const char* source, const char* dest, DWORD attributes,
                    OZF_EXTRACT_READONLY_OVERWRITE policy, const char* messageFormat,
                    const char* caption, HWND owner);

} // namespace ozf
