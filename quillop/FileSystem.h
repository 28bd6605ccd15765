// Files and folders as the installer sees them, and the folder creation that records each level
// it made in the install log.
#pragma once

#include <cstddef>

// True when path names an existing folder, or is a drive ("X:") whose type can be determined.
bool FolderExists(const char* path);
// True when path can be opened for reading as an existing file (a folder does not count).
bool FileExists(const char* path);
// Creates every missing level of path; when all exist, records each created level (parents
// first) as a key with an empty value in section of the log at logPath. A level that cannot be
// created: a message box (text: that level, caption: path), nothing recorded, false.
bool CreateFolderLogged(const char* path, const char* section, const char* logPath);
// The prefix of the installer's temporary files.
constexpr char kTemporaryFilePrefix[] = "WI";
// One key=value line in section of the log at logPath.
void WriteLogEntry(const char* logPath, const char* section, const char* key, const char* value);
