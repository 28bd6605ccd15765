// What an upload sends, decided without any window: the metadata keys and values, the upload
// archive's path and members, whether an existing file may be replaced, and the error text.
// Free of windows.h.
#pragma once

#include "WizardText.h"

#include <cstddef>
#include <cstdint>

// The attachment field's value for no text file.
constexpr const char* kNoTextFile = "(none)";

// What the user entered, as the wizard holds it.
struct UploadEntries {
    int32_t kind = 0;
    const char* filePath = "";
    const char* fileName = ""; // the file page's name without folder
    const char* textFile = "";
    const char* authorName = "";
    const char* authorUrl = "";
    const char* description = "";
};

// The longest "What changed?" text, which the description page offers when the upload replaces
// a file already on the exchange.
constexpr size_t kChangesLimit = 200;

// The chosen file's name: the part of the file path after its last backslash, or the file name
// field when the path has none.
const char* UploadFileName(const UploadEntries& entries);

// The name the exchange is asked about and the upload archive takes: the chosen file's name
// with the extension ozf (whole false when it had to be cut).
PathText UploadArchiveName(const UploadEntries& entries);

// Whether a text file is attached: it is not "(none)" and holds a backslash.
bool HasTextFile(const char* textFile);

struct MetadataValue {
    const char* key = nullptr;
    char value[512] = {}; // stored with its terminator: the size passed is its length + 1
};

constexpr size_t kMaxMetadataValues = 5;

struct UploadMetadata {
    MetadataValue values[kMaxMetadataValues];
    size_t count = 0;
    // The author URL was left at "http://": it is sent empty and the field is emptied too.
    bool clearAuthorUrl = false;
};

// AUTHNAME, OBJDESC, AUTHURL, AUXFILENAME and, for the three bitmap kinds, JPEGFILE.
UploadMetadata BuildUploadMetadata(const UploadEntries& entries);

struct ArchiveMember {
    char source[kPathTextCapacity] = {};
    char stored[kPathTextCapacity] = {};
};

struct UploadArchivePlan {
    PathText path; // in the upload's own folder
    PathText name; // what the exchange is asked about
    ArchiveMember members[2];
    size_t memberCount = 0;
};

// The archive for the entries in folder (which ends in a backslash): named like the chosen
// file with the extension ozf, holding the text file (stored with the extension txt) when one is
// attached and then the chosen file, stored under its name without folder. False, with an empty
// plan, when the archive's path or a member's path does not fit in 259 characters or there is no
// chosen file.
bool PlanUploadArchive(const char* folder, const UploadEntries& entries,
                       UploadArchivePlan& plan);

// Whether the archive's path is the path of one of its members (ignoring ASCII case): a file
// chosen where the archive is to be made, which making the archive would destroy.
bool ArchiveOverwritesMember(const UploadArchivePlan& plan);

// Whether the signed-in user may replace a stored file whose "Orig" value is orig (null: none):
// only the account that first sent it, compared ignoring ASCII case, or anyone when there is no
// "Orig" value.
bool MayReplace(const char* orig, const char* user);

// Whether a stored file's "FileStatus" value (null: none) says the exchange's moderators hid it.
bool IsHiddenFile(const char* status);
// The question asked before the owner replaces a hidden file: the moderators' reason (null or
// empty: none given) and that a new version stays hidden, cut to cap - 1 characters.
constexpr size_t kHiddenQuestionCapacity = 1024;
void FormatHiddenFileQuestion(const char* reason, char* out, size_t cap);

// The signed-in account's name as the wizard keeps it (cap 32: at most 31 characters). A longer
// name leaves out empty: cut, it could be another account's and pass the owner check.
void KeepUserName(const char* user, char* out, size_t cap);

// The upload's error text: "There was an error: " followed by detail (null: empty), cut to 511
// characters.
constexpr size_t kErrorTextCapacity = 512;
void FormatUploadError(const char* detail, char* out, size_t cap);
