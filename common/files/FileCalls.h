// The file calls of the archive library, Zendrel's receiving, the exchange folder and ozftool.
// Each is the Win32 call of the same name and nothing more, unless a test has set a fault plan:
// then the calls are counted, and the Nth one fails (as the disk would refuse it) or ends the
// process right there (as a crash would), so that a test can sweep N over every call of an
// operation and look at what it left behind.
//
// A plan comes from the environment variable TRAZZLE_FILE_FAULTS, read at the first call, which
// names the module whose calls it counts (each program and library that links this piece keeps
// its own count) and what to do:
//   "<module> count"    count the calls only
//   "<module> fail N"   the Nth call fails with ERROR_WRITE_FAULT (N from 1)
//   "<module> crash N"  the process ends at the Nth call, before it is made, with kCrashExit
//   "<module> fail N write", "<module> crash N write"  the same, of the write calls only
// for example "Zendrel.exe fail 17". With TRAZZLE_FILE_FAULT_LOG naming a file, the count of
// calls seen is written there when the process ends, or "fired N K" (K the call's kind) when the
// fault was reached. In-process tests set a plan with SetFaultPlan instead. Without a plan a call
// costs one test of a flag more.
#pragma once

#include <windows.h>

namespace files {

enum class FaultMode { None, Count, Fail, Crash };

constexpr UINT kCrashExit = 86;

// Sets the plan of this module (each program and library that links this piece keeps its own);
// the count starts again from 0. FaultMode::None switches the seam off.
void SetFaultPlan(FaultMode mode, unsigned long n);
// Calls counted since the plan was set.
unsigned long CallsCounted();
// True once the planned failure has been made.
bool FaultFired();

enum class CallKind { Create, Read, Write, Flush, Rename, Delete, SetAttributes };
// The kind of the call that was made to fail; meaningful once FaultFired.
CallKind FiredKind();

// create
HANDLE Create(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
bool CreateFolder(const char* path);
// A new, empty, uniquely named file "<prefix><hex>.tmp" in folder; its name goes to name (MAX_PATH
// characters). False when none can be made.
bool CreateTempName(const char* folder, const char* prefix, char* name);
// A new, uniquely named file "<prefix><4 hex digits>.tmp" (prefix at most three characters) in
// folder, open for reading and writing, shared with no one, and marked for deletion: the system
// deletes it when its handle closes, also when the process is killed, until NameHeld gives it a
// name. Its full path goes to name (MAX_PATH characters; empty on failure). INVALID_HANDLE_VALUE
// when none can be made. One call of the seam: the file is marked right after it is made.
HANDLE CreateHeldTemp(const char* folder, const char* prefix, char* name);
// rename
// Gives the file that CreateHeldTemp made the name to (over a file there when replace), with
// attributes (0: as they are), through its handle: the mark is taken off just before the rename.
// False when it cannot be renamed: GetLastError tells why, and the file is marked again (made
// plain first when it was given attributes), so that it still goes when its handle closes. One
// call of the seam; the handle stays open.
bool NameHeld(HANDLE file, const char* to, bool replace, DWORD attributes);
// A new file under its own name path (nothing of that name may be there), open for reading and
// writing, shared with no one, and marked for deletion as CreateHeldTemp's file is, until KeepHeld
// keeps it. INVALID_HANDLE_VALUE when it cannot be made: GetLastError tells why (ERROR_FILE_EXISTS
// when the name is taken). One call of the seam: the file is marked right after it is made, and
// only a process killed in between leaves it, empty, under its name.
HANDLE CreateHeldNamed(const char* path);
// Takes the mark off a file that CreateHeldNamed made and gives it attributes (0: as they are), so
// that it stays under its name when its handle closes. False when either is refused: GetLastError
// tells why, and the file is marked as before. One call of the seam, counted as a rename (it is
// the call that gives the file its name for good); the handle stays open.
bool KeepHeld(HANDLE file, DWORD attributes);
// read
bool Read(HANDLE file, void* buffer, DWORD size, DWORD* got);
// write
bool Write(HANDLE file, const void* data, DWORD size, DWORD* written);
bool SetEnd(HANDLE file);
// The whole file from, its attributes included, written over or as to (CopyFile).
bool Copy(const char* from, const char* to);
// flush
bool Flush(HANDLE file);
// rename
bool Move(const char* from, const char* to, DWORD flags);
// delete
bool Delete(const char* path);
bool RemoveFolder(const char* path);
// set-attributes
bool SetAttributes(const char* path, DWORD attributes);
bool SetLastWriteTime(HANDLE file, const FILETIME* lastWrite);

} // namespace files
