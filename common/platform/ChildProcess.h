// Starting another program so that it inherits exactly the handles it is given.
#pragma once

#include "Win32Owners.h"

#include <windows.h>

#include <cstddef>

// The standard handles a started program gets; a null one: none.
struct StandardHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

// Starts program with commandLine (which CreateProcess may change) in a process of its own with
// no console, in folder (null: this process's), inheriting exactly the count handles given and
// the standard handles in standard, all of which must be inheritable, and no other handle of
// this process: what it is handed is all it can hold of its starter, whatever else this process
// has made inheritable. flags are further creation flags. True with the new process's handles in
// *started; false when it could not be started (GetLastError tells why), *started then holding
// nothing.
bool StartWithOnlyHandles(const char* program, char* commandLine, const HANDLE* handles,
                          size_t count, DWORD flags, StartedProcess* started,
                          const StandardHandles& standard = {}, const char* folder = nullptr);

// How long a started install or uninstall command is waited for. A program still running then
// is left to run on: its file was mapped when it started, so it is released, and the run is
// reported as not finished.
constexpr DWORD kHeldProgramWaitMs = 60000;

// How a held program's run ended.
enum class HeldRun {
    Finished,   // it ended within the wait; its exit code is given
    StillRunning, // it was started but had not ended when the wait gave up
    NotStarted, // CreateProcess refused it (the error is given)
};

// A program file that nobody can change, replace, rename or delete while it is held: it is open
// for reading with read sharing only (the loader of the started process needs to read it, and
// a handle that may write would keep it from being started). It is held from before it is
// started until the started process has ended or the wait gave up, so what runs is the file
// that was checked.
class HeldProgram {
public:
    HeldProgram() = default;
    HeldProgram(HeldProgram&&) = default;
    HeldProgram& operator=(HeldProgram&&) = default;

    // Holds the file at path, a full path holding no quote. ERROR_SUCCESS when it is held:
    // a plain file (no folder, no link of any kind) that its open handle reaches by this very
    // path (so no junction or link on the way led elsewhere). Else the reason it is not held:
    // the open's error, ERROR_BAD_PATHNAME for a path that is not full or holds a quote,
    // ERROR_DIRECTORY for a folder, ERROR_CANT_ACCESS_FILE for a link or another final path.
    DWORD Hold(const char* path);
    bool IsHeld() const { return m_file.IsValid(); }
    HANDLE File() const { return m_file.Get(); }
    const char* Path() const { return m_path; }
    // Lets the file go.
    void Release() { m_file.Close(); }

    // Starts the held program by its full path (the application name set, never searched) with
    // the command line "\"path\" argument", inheriting no handle, and waits for it up to
    // timeoutMs. The file is released when the run is over. *detail: the exit code (Finished)
    // or the error (NotStarted).
    HeldRun RunAndWait(const char* argument, DWORD timeoutMs, DWORD* detail);

private:
    FileHandle m_file;
    char m_path[MAX_PATH] = "";
};

// The text of a run that did not finish, for a report: "" for Finished.
const char* HeldRunReason(HeldRun run);
// The text of a Hold error, for a report.
const char* HoldErrorReason(DWORD error);
