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

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// Whole files and buffers, through Read and Write above (so that a plan counts and fails each
// call they make). Each call moves at most kChunkSize bytes.
constexpr DWORD kChunkSize = 64 * 1024;
// read
// Exactly size bytes from the file's current position; false when a read fails or the file ends
// first (GetLastError then answers ERROR_HANDLE_EOF). A read that gives part is read on from.
bool ReadExactly(HANDLE file, void* buffer, size_t size);
// The whole of file, from its start, when its size is at most maxSize (a larger one is refused
// before any byte is read: GetLastError then answers ERROR_FILE_TOO_LARGE). An empty file is read
// without a call. False when it cannot be read whole or memory runs out; bytes is then empty.
bool ReadWhole(HANDLE file, size_t maxSize, std::vector<uint8_t>& bytes);
bool ReadWhole(HANDLE file, size_t maxSize, std::string& bytes);
// write
// All size bytes at the file's current position; a write that takes part is written on from.
// False when a write fails or takes nothing.
bool WriteWhole(HANDLE file, const void* bytes, size_t size);
// How CopyRest ended: Done when from ended or limit bytes were copied.
enum class CopyEnd { Done, NoMemory, ReadFailed, WriteFailed, Stopped };
// Told of each chunk once it is written; false stops the copy (CopyEnd::Stopped).
using ChunkCopied = bool (*)(void* context, const void* bytes, DWORD size);
constexpr uint64_t kToTheEnd = UINT64_MAX;
// Copies from's bytes from its current position on, up to its end but at most limit bytes, to
// to's current position, through a buffer of kChunkSize bytes. *copied receives the number of
// bytes copied (after a failure, those of the chunks before it): fewer than limit after Done
// means from ended first. copiedChunk, when given, is told of each chunk with context.
CopyEnd CopyRest(HANDLE from, HANDLE to, uint64_t limit, uint64_t* copied,
                 ChunkCopied copiedChunk = nullptr, void* context = nullptr);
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
