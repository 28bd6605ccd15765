#include "SelfRemoval.h"

#include "BoundedText.h"
#include "CheckedEntry.h"
#include "ChildProcess.h"
#include "Uninstaller.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"

#include <windows.h>

#include <cstdio>

namespace {

// How long the clean-up copy waits for the uninstaller to end, and then for its file to be free.
constexpr DWORD kWaitForEndMs = 60000;
constexpr DWORD kDeleteRetryMs = 10000;
constexpr DWORD kDeleteRetryStepMs = 100;

std::string TempFolder() {
    char folder[MAX_PATH];
    return GetTemporaryFolder(folder, sizeof folder) ? std::string(folder) : std::string();
}

void DeleteAtRestart(const std::string& file) {
    MoveFileExA(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// True for a file directly in the temporary folder named like the self-removal's files.
bool IsSelfRemovalFile(const std::string& file) {
    const std::string path = NormalisePath(file);
    std::string folder = NormalisePath(TempFolder());
    const size_t slash = path.rfind('\\');
    if (path.empty() || folder.empty() || slash == std::string::npos)
        return false;
    if (folder.back() == '\\')
        folder.pop_back();
    if (!EqualsNoCase(path.substr(0, slash).c_str(), folder.c_str()))
        return false;
    const std::string name = path.substr(slash + 1);
    const size_t prefix = std::char_traits<char>::length(kSelfRemovalPrefix);
    return name.size() > prefix + 4 && EqualsNoCaseN(name.c_str(), kSelfRemovalPrefix, prefix) &&
           EqualsNoCase(name.c_str() + name.size() - 4, ".tmp");
}

} // namespace

std::string MoveRunningFileToTemp(const std::string& file, CheckedEntry& entry) {
    TemporaryFile moved;
    if (moved.CreateInTemporaryFolder(kSelfRemovalPrefix) && entry.MoveTo(moved.Path())) {
        std::string path = moved.Path();
        moved.Keep(); // the running file now lies there
        return path;
    }
    DeleteAtRestart(file);
    return std::string();
}

void StartCleanupCopy(const std::string& movedFile) {
    TemporaryFile copy;
    if (!copy.CreateInTemporaryFolder(kSelfRemovalPrefix) ||
        !CopyFileA(movedFile.c_str(), copy.Path(), FALSE)) {
        DeleteAtRestart(movedFile);
        return;
    }
    // The copy inherits this handle: its file goes when the copy has ended.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    FileHandle copyFile(CreateFileA(copy.Path(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    &inherit, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    HANDLE self = nullptr;
    if (!copyFile.IsValid() || !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(),
                                                GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
        DeleteAtRestart(movedFile);
        return;
    }
    ProcessHandle selfHandle(self);
    char line[2 * MAX_PATH + 64];
    std::snprintf(line, sizeof line, "\"%s\" -cleanup=\"%s\" -waitfor=%lu", copy.Path(),
                  movedFile.c_str(), static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(self)));
    // The copy inherits these two handles and nothing else: no pipe or console of whoever
    // started the uninstaller, which the copy would otherwise hold until it ends.
    const HANDLE inherited[] = {copyFile.Get(), self};
    StartedProcess started;
    if (!StartWithOnlyHandles(copy.Path(), line, inherited, 2, 0, &started)) {
        DeleteAtRestart(movedFile); // closing copyFile deletes the copy
        return;
    }
    copy.Keep(); // the copy runs on its own: its file goes with the handle it inherited
}

void RunCleanup(const std::string& file, unsigned long waitHandle) {
    if (!IsSelfRemovalFile(file))
        return;
    if (waitHandle != 0)
        WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(waitHandle)),
                            kWaitForEndMs);
    const DWORD start = GetTickCount();
    while (!DeleteFileA(file.c_str())) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return;
        if (GetTickCount() - start >= kDeleteRetryMs) {
            DeleteAtRestart(file);
            return;
        }
        Sleep(kDeleteRetryStepMs);
    }
}
