// The four kinds of exchanged files, their data type names and game sub-folders, and the
// registrations made with the downloader. Free of windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FileKind { Skin, Face, Logo, Vehicle };

struct FileKindInfo {
    FileKind kind;
    int32_t wizardNumber;     // the id of the wizard's kind button
    const char* dataType;     // travels as the metadata key "FileDataType"
    const char* subFolder;    // appended to the game folder; starts and ends with a backslash
    const char* replaceQuery; // asked before a received file replaces an installed one
};

// The data type under which the program itself is registered as the upload launcher; no file
// of that type is installed.
constexpr const char* kUploadLauncherDataType = "Gorvath_uploadlauncher";

// The folder of a kind holds 255 characters and its terminator.
constexpr size_t kKindFolderCapacity = 256;

const FileKindInfo& KindInfo(FileKind kind);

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

constexpr size_t kRegistrationCount = 5;

// In the order in which they are made and removed: skin, logo, vehicle, face, upload launcher.
extern const DataTypeRegistration kRegistrations[kRegistrationCount];
