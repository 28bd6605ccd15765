// Files and folders as the installer sees them, and the folder creation that records each level
// it made in the install log.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class InstallLogWriter;

// True when path names an existing folder, or is a drive ("X:") whose type can be determined.
bool FolderExists(const char* path);
// True when path can be opened for reading as an existing file (a folder does not count).
bool FileExists(const char* path);
// Creates every missing level of path, each announced in the log's journal before it is made;
// when all exist, records each created level (parents first) as a key with an empty value in
// section of log. A level that cannot be created: a message box (text: that level, caption:
// path), nothing recorded, false. made (when not null) gets every level created.
bool CreateFolderLogged(const char* path, const char* section, InstallLogWriter& log,
                        std::vector<std::string>* made = nullptr);
// path with its ASCII letters in lower case, as the installer compares the paths it made.
std::string FoldedPath(const char* path);
// The prefix of the installer's temporary files.
constexpr char kTemporaryFilePrefix[] = "WI";
// What a member decoded for comparison is named: its reservation's name ("WI<hex>.tmp") with this
// in place of ".tmp".
constexpr char kDecodedMemberExtension[] = ".new";
