/*
 * Settles the folder that downloads go into and makes sure it exists. A configured folder is the
 * only candidate once it is set: when it fails a check the status says so, and the default is not
 * tried in its place. Both ways write the path into the caller's buffer before the folder is made,
 * so a failure can still be shown with the path it concerns.
 */
#include "DownloadFolder.h"

#include "BoundedText.h"
#include "LocalNames.h"
#include "Win32Owners.h"

#include <windows.h>

#include <shlobj.h>

#include <cstring>

namespace {

bool IsFolder(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void DropTrailingBackslash(char* path) {
    size_t length = std::strlen(path);
    // A drive's root keeps its backslash ("C:\").
    if (length > 3 && path[length - 1] == '\\')
        path[length - 1] = '\0';
}

bool MakeFolder(const char* path) {
    if (IsFolder(path))
        return true;
    int made = SHCreateDirectoryExA(nullptr, path, nullptr);
    // ERROR_ALREADY_EXISTS can also mean that something else made the folder since the first look,
    // so a second look decides.
    return (made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) && IsFolder(path);
}

// The configured folder; false when there is no setting (or an empty one).
bool ConfiguredFolder(char* folder, size_t cap) {
    RegistryKey key;
    return key.OpenForReading(HKEY_LOCAL_MACHINE, kDownloaderKey) &&
           key.ReadText(kDownloadFolderValue, folder, cap) && folder[0] != '\0';
}

DownloadFolderStatus UseConfigured(char* folder, size_t cap) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(folder, sizeof full, full, nullptr);
    // The setting itself is tested, not the result, because GetFullPathNameA completes a relative
    // path from the current directory: "D:\Files" and "\\host\share" pass, "Files" and "D:Files"
    // do not.
    bool drive = std::strlen(folder) >= 3 && folder[1] == ':' && folder[2] == '\\';
    bool share = folder[0] == '\\' && folder[1] == '\\';
    if ((!drive && !share) || n == 0 || n >= sizeof full)
        return DownloadFolderStatus::NotFullPath;
    DropTrailingBackslash(full);
    // Cut, the folder would be another one.
    if (!CopyText(folder, cap, full))
        return DownloadFolderStatus::NotFullPath;
    if (!orvdl::CanCarryPath(folder))
        return DownloadFolderStatus::Unusable;
    return MakeFolder(folder) ? DownloadFolderStatus::Ready : DownloadFolderStatus::NotCreated;
}

DownloadFolderStatus UseDefault(char* folder, size_t cap) {
    char path[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                         SHGFP_TYPE_CURRENT, path) != S_OK ||
        !AppendText(path, sizeof path, "\\") ||
        !AppendText(path, sizeof path, kDefaultDownloadFolder) || !CopyText(folder, cap, path)) {
        ClearText(folder, cap);
        return DownloadFolderStatus::NotCreated;
    }
    if (!MakeFolder(path))
        return DownloadFolderStatus::NotCreated;
    if (orvdl::CanCarryPath(path))
        return DownloadFolderStatus::Ready;
    // "C:\Documents and Settings\..." has a short form without blanks.
    char shortPath[MAX_PATH];
    // Windows gives a short form only for a path that exists, so this has to come after
    // MakeFolder.
    DWORD n = GetShortPathNameA(path, shortPath, sizeof shortPath);
    if (n == 0 || n >= sizeof shortPath || !orvdl::CanCarryPath(shortPath))
        return DownloadFolderStatus::Unusable;
    // The short form is never longer than the long one, which fitted.
    (void)CopyText(folder, cap, shortPath);
    return DownloadFolderStatus::Ready;
}

} // namespace

DownloadFolderStatus PrepareDownloadFolder(char* folder, size_t cap) {
    if (ConfiguredFolder(folder, cap))
        return UseConfigured(folder, cap);
    return UseDefault(folder, cap);
}
