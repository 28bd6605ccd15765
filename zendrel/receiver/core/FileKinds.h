// What the receiver does with the file kinds of FileKindTable.h: finding a received file's
// kind and building the kind's folder in the game.
// Free of windows.h.
#pragma once

#include "FileKindTable.h"
#include "ProgramRegistrations.h"

#include <cstddef>
#include <cstdint>

using FileKindInfo = FileKindRow;

// The folder of a kind holds 255 characters and its terminator.
constexpr size_t kKindFolderCapacity = 256;

inline const FileKindInfo& KindInfo(FileKind kind) { return FileKindOf(kind); }

// The kind whose data type name equals dataType ignoring ASCII case, tried in the receiver's
// order (skin, logo, face, vehicle). Null when none matches (also for a null text).
const FileKindInfo* FindKindByDataType(const char* dataType);

// Writes gameFolder followed by the kind's sub-folder into folder (capacity cap). False, with an
// empty folder, when the whole path does not fit.
bool BuildKindFolder(const char* gameFolder, FileKind kind, char* folder, size_t cap);

// The registrations made with the downloader are those of ProgramRegistrations.h.
