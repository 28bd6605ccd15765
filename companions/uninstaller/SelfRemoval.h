// Removing the uninstaller's own file. A running program's file cannot be deleted, but it can be
// moved: the run moves it into the temporary folder, and at the end starts a copy of itself
// there that waits for this process to end and deletes the moved file. The copy is made through
// a handle that deletes its file when the last handle to it closes, and the copy inherits that
// handle, so the copy's file goes when the copy ends.
#pragma once

#include <string>

class CheckedEntry;

// The prefix of the temporary files of the self-removal.
constexpr const char* kSelfRemovalPrefix = "TU";

// Moves file (the running program, opened and checked as entry) through its handle to a new
// temporary name; the new path, or empty when it could not be moved (then its deletion is
// scheduled for the next start of Windows).
std::string MoveRunningFileToTemp(const std::string& file, CheckedEntry& entry);

// Starts the clean-up copy for movedFile. When the copy cannot be started, movedFile's deletion
// is scheduled for the next start of Windows.
void StartCleanupCopy(const std::string& movedFile);

// The clean-up copy's work: waits (with a time limit) for the process whose handle it inherited,
// then deletes file if it is one of the self-removal's temporary files.
void RunCleanup(const std::string& file, unsigned long waitHandle);
