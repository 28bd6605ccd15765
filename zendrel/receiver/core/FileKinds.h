// What the receiver does with the file kinds of FileKindTable.h: finding a received file's
// kind, building the kind's folder in the game, and the registrations made with the downloader.
// Free of windows.h.
#pragma once

#include "FileKindTable.h"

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

// One registration with the downloader.
struct DataTypeRegistration {
    const char* dataType;
    const char* commandTemplate;
    uint32_t installable; // 1 for the four kinds, 0 for the upload launcher
    uint32_t flags;
    uint32_t level;
};

// Every kind and the upload launcher.
constexpr size_t kRegistrationCount = kFileKindCount + 1;

// In the order in which they are made and removed: skin, logo, vehicle, face, upload launcher.
extern const DataTypeRegistration kRegistrations[kRegistrationCount];
