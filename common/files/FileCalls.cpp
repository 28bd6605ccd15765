// A held temporary file is marked and named through its handle (SetFileInformationByHandle, of
// Windows Vista, the lowest system the programs' manifests support).
#undef _WIN32_WINNT
// Makes Win32 file calls in a way that lets a test count them and have a chosen one fail or end
// the process. The thin wrappers ask Faulted before they touch the system; it reads the
// environment once, counts the call in g_plan and answers whether to refuse it. The loops for
// whole buffers and files go through Read and Write, so their chunks are counted one by one. A
// held file stays marked for deletion through its handle until NameHeld or KeepHeld takes the mark
// off, so an unfinished one goes when the handle closes.
#define _WIN32_WINNT 0x0600

#include "FileCalls.h"

#include "Win32Owners.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace files {

namespace {

// The fault plan of this module: the one piece of state the seam needs, set once from the
// environment or by a test, and never touched on the normal path beyond the test of `active`.
struct Plan {
    // Also set by SetFaultPlan, so that a plan set by a test is not replaced by the environment at
    // the first call.
    bool read = false;   // the environment has been looked at
    bool active = false; // a plan is set
    FaultMode mode = FaultMode::None;
    // Counted from 1; 0 means that no call is to fail, as in Count mode.
    unsigned long target = 0;
    unsigned long calls = 0;
    bool fired = false;
    CallKind firedKind = CallKind::Create;
    bool oneKind = false; // only calls of `kind` are counted
    CallKind kind = CallKind::Create;
    // Empty when no log is wanted. SetFaultPlan leaves it as it is.
    char log[MAX_PATH] = {};
};

Plan g_plan;

// Written with the raw calls, which the seam does not count.
void WriteLog(const char* text) {
    if (g_plan.log[0] == '\0')
        return;
    FileHandle file(CreateFileA(g_plan.log, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return;
    DWORD written = 0;
    WriteFile(file.Get(), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

// Runs at a normal exit. Once the fault has fired the log already holds its "fired" line, which a
// second WriteLog would overwrite, since it creates the file anew.
void LogCountAtExit() {
    if (g_plan.fired)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%lu", g_plan.calls);
    WriteLog(text);
}

// The file name of the module this piece is linked into.
bool ThisModuleName(char* name, DWORD cap) {
    HMODULE module = nullptr;
    char path[MAX_PATH];
    // Looked up by the address of this very function, so a library finds its own name and not that
    // of the program that loaded it. The reference count is left alone, so there is no handle to
    // free.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ThisModuleName), &module))
        return false;
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    // A result that fills the buffer means the path was cut off, and its last part could not be
    // relied on.
    if (n == 0 || n >= sizeof path)
        return false;
    const char* base = std::strrchr(path, '\\');
    base = base ? base + 1 : path;
    if (std::strlen(base) >= cap)
        return false;
    std::strcpy(name, base);
    return true;
}

void ReadEnvironment() {
    // Set before anything can return, so an absent or unusable plan is looked for once and not at
    // every call.
    g_plan.read = true;
    char plan[96];
    DWORD n = GetEnvironmentVariableA("TRAZZLE_FILE_FAULTS", plan, sizeof plan);
    if (n == 0 || n >= sizeof plan)
        return;
    char module[MAX_PATH];
    const char* space = std::strchr(plan, ' ');
    // The lengths must agree before the names are compared without case: "Zendrel.exe" is then not
    // taken for a module whose name merely begins or ends differently.
    if (space == nullptr || !ThisModuleName(module, sizeof module) ||
        static_cast<size_t>(space - plan) != std::strlen(module) ||
        _strnicmp(plan, module, static_cast<size_t>(space - plan)) != 0)
        return;
    const char* text = space + 1;
    unsigned long target = 0;
    FaultMode mode = FaultMode::None;
    if (std::strcmp(text, "count") == 0)
        mode = FaultMode::Count;
    else if (std::sscanf(text, "fail %lu", &target) == 1 && target > 0)
        mode = FaultMode::Fail;
    else if (std::sscanf(text, "crash %lu", &target) == 1 && target > 0)
        mode = FaultMode::Crash;
    else
        return;
    // "crash N write": the Nth write ends the process.
    const char* last = std::strrchr(text, ' ');
    // In "fail 17 write" the last space stands before "write"; in "fail 17" it stands before the
    // number, so calls of every kind count.
    const bool writesOnly = mode != FaultMode::Count && last != nullptr &&
                            std::strcmp(last + 1, "write") == 0;
    n = GetEnvironmentVariableA("TRAZZLE_FILE_FAULT_LOG", g_plan.log, sizeof g_plan.log);
    // When the buffer is too small its contents are not defined, so the log is switched off.
    if (n >= sizeof g_plan.log)
        g_plan.log[0] = '\0';
    // Must come before the two lines below: SetFaultPlan clears oneKind.
    SetFaultPlan(mode, target);
    g_plan.oneKind = writesOnly;
    g_plan.kind = CallKind::Write;
    std::atexit(LogCountAtExit);
}

// True when this call is the one to fail. Ends the process when it is the one to crash at.
bool Faulted(CallKind kind) {
    if (!g_plan.read)
        ReadEnvironment();
    // A call of another kind is not even counted, so with "write" the target is the Nth write and
    // not the Nth call.
    if (!g_plan.active || (g_plan.oneKind && kind != g_plan.kind))
        return false;
    ++g_plan.calls;
    // The fault happens once. Later calls are still counted but go through to the system, so a
    // test sees how the program cleans up after a single failure.
    if (g_plan.fired || g_plan.calls != g_plan.target)
        return false;
    g_plan.fired = true;
    g_plan.firedKind = kind;
    char text[32];
    std::snprintf(text, sizeof text, "fired %lu %d", g_plan.calls, static_cast<int>(kind));
    // Written before the process may end: TerminateProcess runs no exit handlers, so
    // LogCountAtExit would not do it.
    WriteLog(text);
    if (g_plan.mode == FaultMode::Crash)
        TerminateProcess(GetCurrentProcess(), kCrashExit);
    if (g_plan.mode != FaultMode::Fail)
        return false;
    // Set last, because the calls that write the log change the thread's last error.
    SetLastError(ERROR_WRITE_FAULT);
    return true;
}

} // namespace

void SetFaultPlan(FaultMode mode, unsigned long n) {
    g_plan.read = true;
    g_plan.active = mode != FaultMode::None;
    g_plan.mode = mode;
    g_plan.target = mode == FaultMode::Fail || mode == FaultMode::Crash ? n : 0;
    g_plan.calls = 0;
    g_plan.fired = false;
    g_plan.oneKind = false;
}

unsigned long CallsCounted() {
    return g_plan.calls;
}

bool FaultFired() {
    return g_plan.fired;
}

CallKind FiredKind() {
    return g_plan.firedKind;
}

HANDLE Create(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (Faulted(CallKind::Create))
        return INVALID_HANDLE_VALUE;
    return CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
}

bool CreateFolder(const char* path) {
    return !Faulted(CallKind::Create) && CreateDirectoryA(path, nullptr) != 0;
}

bool CreateTempName(const char* folder, const char* prefix, char* name) {
    // With a unique number of 0, GetTempFileName creates the file itself, which is why this counts
    // as a create.
    if (Faulted(CallKind::Create) || GetTempFileNameA(folder, prefix, 0, name) == 0) {
        name[0] = '\0';
        return false;
    }
    return true;
}

namespace {

// The handle needs DELETE access, which both functions that create held files ask for.
bool MarkForDeletion(HANDLE file, bool on) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Attributes through the handle; 0 leaves them as they are.
bool SetHandleAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic = {}; // times of 0 stay as they are
    basic.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool RenameThrough(HANDLE file, const char* to, bool replace) {
    // The wide name, its terminator included, follows the fixed part of the information.
    constexpr int kWideCapacity = MAX_PATH;
    // A source length of -1 makes the count include the terminator, so a name of MAX_PATH - 1 wide
    // characters is the longest that fits. Characters that are invalid in the ANSI code page give
    // 0 and are refused too.
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, to, -1, nullptr, 0);
    if (length <= 0 || length > kWideCapacity) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    alignas(FILE_RENAME_INFO) unsigned char buffer[sizeof(FILE_RENAME_INFO) +
                                                   kWideCapacity * sizeof(WCHAR)] = {};
    FILE_RENAME_INFO* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    MultiByteToWideChar(CP_ACP, 0, to, -1, rename->FileName, length);
    // In bytes and without the terminator: for "C:\a.txt" length is 9, so this is 8 * 2 = 16.
    rename->FileNameLength = static_cast<DWORD>((length - 1) * sizeof(WCHAR));
    return SetFileInformationByHandle(file, FileRenameInfo, rename, sizeof buffer) != 0;
}

} // namespace

HANDLE CreateHeldTemp(const char* folder, const char* prefix, char* name) {
    name[0] = '\0';
    if (Faulted(CallKind::Create))
        return INVALID_HANDLE_VALUE;
    // Names are tried from a start that differs between processes and runs; CREATE_NEW makes
    // the file or fails, so two owners never share one. A name another process holds marked
    // for deletion is refused as denied, which is also what a folder closed to us answers.
    constexpr unsigned kAttempts = 0x10000;
    constexpr unsigned kDenialsAllowed = 16;
    // Only the low 16 bits end up in the name. The attempts wrap round, FFFE, FFFF, 0000 and so
    // on, so 0x10000 of them try each number once.
    const unsigned long start = (GetCurrentProcessId() << 8) ^ GetTickCount();
    unsigned denials = 0;
    for (unsigned i = 0; i < kAttempts; ++i) {
        char path[MAX_PATH];
        const size_t folderLength = std::strlen(folder);
        const char* separator = folderLength > 0 && folder[folderLength - 1] != '\\' ? "\\" : "";
        int n = std::snprintf(path, sizeof path, "%s%s%.3s%04lX.tmp", folder, separator, prefix,
                              (start + i) & 0xFFFFul);
        if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        FileHandle file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.IsValid()) {
            // From here on the system deletes the file when its last handle closes.
            if (!MarkForDeletion(file.Get(), true)) {
                const DWORD error = ::GetLastError();
                // Closed before the delete: the file was opened shared with no one, so deleting it
                // by name would be refused while the handle is open. The mark was not set, so
                // closing alone leaves the file there.
                file.Close();
                DeleteFileA(path);
                SetLastError(error);
                return INVALID_HANDLE_VALUE;
            }
            // The name is handed out only once the file is marked; n + 1 takes the terminator
            // along.
            std::memcpy(name, path, static_cast<size_t>(n) + 1);
            return file.Release();
        }
        const DWORD error = ::GetLastError();
        // The first 16 denials are taken for names awaiting deletion and skipped. The 17th falls
        // through to the test below and ends the search, so a folder closed to us does not cost
        // 65536 attempts.
        if (error == ERROR_ACCESS_DENIED && ++denials <= kDenialsAllowed)
            continue;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

bool NameHeld(HANDLE file, const char* to, bool replace, DWORD attributes) {
    if (Faulted(CallKind::Rename))
        return false;
    // Left as late as possible: until this call the file disappears with the process, and after it
    // the file stays unless the mark is put back.
    if (!MarkForDeletion(file, false))
        return false;
    // Attributes go on before the rename, so the file never shows under its final name without
    // them.
    if ((attributes == 0 || SetHandleAttributes(file, attributes)) &&
        RenameThrough(file, to, replace))
        return true;
    // Kept here because the calls that restore the mark overwrite it, and the caller is to learn
    // why the naming failed.
    const DWORD error = ::GetLastError();
    // Marked again, as it was: a read-only file cannot be, so it is made plain first.
    if (attributes != 0 && attributes != FILE_ATTRIBUTE_NORMAL)
        SetHandleAttributes(file, FILE_ATTRIBUTE_NORMAL);
    MarkForDeletion(file, true);
    SetLastError(error);
    return false;
}

HANDLE CreateHeldNamed(const char* path) {
    if (Faulted(CallKind::Create))
        return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Killed between the create and the mark, the process leaves the new file, empty, under its
    // name: the one moment that nothing removes it.
    if (file != INVALID_HANDLE_VALUE && !MarkForDeletion(file, true)) {
        const DWORD error = ::GetLastError();
        // As in CreateHeldTemp, the handle must be closed before the file can be deleted by name.
        CloseHandle(file);
        DeleteFileA(path);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

bool KeepHeld(HANDLE file, DWORD attributes) {
    if (Faulted(CallKind::Rename))
        return false;
    // The mark comes off before the attributes are set, since a file made read-only could not have
    // its mark changed in the same way.
    if (!MarkForDeletion(file, false))
        return false;
    if (attributes == 0 || SetHandleAttributes(file, attributes))
        return true;
    const DWORD error = ::GetLastError();
    MarkForDeletion(file, true); // the attributes stayed as they were, so the mark can go back on
    SetLastError(error);
    return false;
}

bool Read(HANDLE file, void* buffer, DWORD size, DWORD* got) {
    *got = 0;
    return !Faulted(CallKind::Read) && ReadFile(file, buffer, size, got, nullptr) != 0;
}

bool Write(HANDLE file, const void* data, DWORD size, DWORD* written) {
    *written = 0;
    return !Faulted(CallKind::Write) && WriteFile(file, data, size, written, nullptr) != 0;
}

bool ReadExactly(HANDLE file, void* buffer, size_t size) {
    uint8_t* at = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        DWORD got = 0;
        // Capping at kChunkSize also keeps the cast to DWORD exact for sizes beyond 4 GB.
        if (!Read(file, at, static_cast<DWORD>(std::min<size_t>(size, kChunkSize)), &got))
            return false;
        // ReadFile succeeds with 0 bytes at the end of a file; without this test the loop would
        // never end.
        if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        at += got;
        size -= got;
    }
    return true;
}

namespace {

// Shared by both ReadWhole overloads. The size is taken once at the start: a file that shrinks
// meanwhile fails with ERROR_HANDLE_EOF, and bytes added later are not read.
template <class Bytes> bool ReadWholeInto(HANDLE file, size_t maxSize, Bytes& bytes) {
    bytes.clear();
    LARGE_INTEGER size;
    const LARGE_INTEGER start = {};
    if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return false;
    if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxSize) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    try {
        // The size is at most maxSize, itself a size_t, so the cast loses nothing. Both exceptions
        // resize can throw become a plain failure with an error code.
        bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    } catch (const std::length_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!ReadExactly(file, bytes.data(), bytes.size())) {
        const DWORD error = ::GetLastError();
        bytes.clear();
        SetLastError(error);
        return false;
    }
    return true;
}

} // namespace

bool ReadWhole(HANDLE file, size_t maxSize, std::vector<uint8_t>& bytes) {
    return ReadWholeInto(file, maxSize, bytes);
}

bool ReadWhole(HANDLE file, size_t maxSize, std::string& bytes) {
    return ReadWholeInto(file, maxSize, bytes);
}

bool WriteWhole(HANDLE file, const void* bytes, size_t size) {
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        DWORD written = 0;
        if (!Write(file, at, static_cast<DWORD>(std::min<size_t>(size, kChunkSize)), &written))
            return false;
        // A write that succeeds but takes nothing would repeat for ever; it is reported as a full
        // disk.
        if (written == 0) {
            SetLastError(ERROR_HANDLE_DISK_FULL);
            return false;
        }
        at += written;
        size -= written;
    }
    return true;
}

CopyEnd CopyRest(HANDLE from, HANDLE to, uint64_t limit, uint64_t* copied,
                 ChunkCopied copiedChunk, void* context) {
    *copied = 0;
    // Allocated without throwing, so that running out of memory is reported as a CopyEnd like the
    // other failures.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunkSize]);
    if (!buffer)
        return CopyEnd::NoMemory;
    // With a limit of 100000 the reads ask for 65536 and then 34464 bytes, so from is never read
    // past the limit and its position stays exact.
    while (*copied < limit) {
        DWORD got = 0;
        if (!Read(from, buffer.get(),
                  static_cast<DWORD>(std::min<uint64_t>(limit - *copied, kChunkSize)), &got))
            return CopyEnd::ReadFailed;
        if (got == 0)
            break;
        // The chunk counts as copied only when all of it is written; a failure partway leaves
        // *copied at the chunks before, though to may have received part of this one.
        if (!WriteWhole(to, buffer.get(), got))
            return CopyEnd::WriteFailed;
        *copied += got;
        // Asked after the count is raised, so after Stopped *copied includes the chunk at which
        // the callback said stop.
        if (copiedChunk != nullptr && !copiedChunk(context, buffer.get(), got))
            return CopyEnd::Stopped;
    }
    return CopyEnd::Done;
}

bool SetEnd(HANDLE file) {
    // Counted as a write because it changes the file's contents, so a plan for writes only reaches
    // it as well.
    return !Faulted(CallKind::Write) && SetEndOfFile(file) != 0;
}

// One write for the plan, however large the file. FALSE lets CopyFile replace a file already at
// to.
bool Copy(const char* from, const char* to) {
    return !Faulted(CallKind::Write) && CopyFileA(from, to, FALSE) != 0;
}

bool Flush(HANDLE file) {
    return !Faulted(CallKind::Flush) && FlushFileBuffers(file) != 0;
}

bool Move(const char* from, const char* to, DWORD flags) {
    return !Faulted(CallKind::Rename) && MoveFileExA(from, to, flags) != 0;
}

bool Delete(const char* path) {
    return !Faulted(CallKind::Delete) && DeleteFileA(path) != 0;
}

bool RemoveFolder(const char* path) {
    return !Faulted(CallKind::Delete) && RemoveDirectoryA(path) != 0;
}

bool SetAttributes(const char* path, DWORD attributes) {
    return !Faulted(CallKind::SetAttributes) && SetFileAttributesA(path, attributes) != 0;
}

bool SetLastWriteTime(HANDLE file, const FILETIME* lastWrite) {
    // The null pointers leave the creation and last access times unchanged.
    return !Faulted(CallKind::SetAttributes) && SetFileTime(file, nullptr, nullptr, lastWrite) != 0;
}

} // namespace files
