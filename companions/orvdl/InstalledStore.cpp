#include "InstalledStore.h"

#include "DownloadFolder.h"
#include "FileCalls.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

constexpr char kTemporaryPrefix[] = "odi";
// Longest file read: every remembered line at its longest.
constexpr DWORD kMaxFileSize = orvdl::kMaxInstalledFiles * (orvdl::kMaxInstalledLineLength + 2);

// The full path of the file fileName in the download folder; false when the folder cannot be had.
bool StoredFilePath(const char* fileName, std::string& folder, std::string& path) {
    char prepared[MAX_PATH];
    if (PrepareDownloadFolder(prepared, sizeof prepared) != DownloadFolderStatus::Ready)
        return false;
    folder = prepared;
    path = folder + (folder.back() == '\\' ? "" : "\\") + fileName;
    return path.size() < MAX_PATH;
}

orvdl::InstalledFiles ReadFrom(const std::string& path) {
    orvdl::InstalledFiles files;
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string text;
    if (!file.IsValid() || !files::ReadWhole(file.Get(), kMaxFileSize, text))
        return files;
    files.Read(text);
    return files;
}

std::string Now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute);
    return text;
}

// Writes files' text form in place of the file at path, in folder, whole or not at all.
bool WriteInstalled(const orvdl::InstalledFiles& files, const std::string& folder,
                    const std::string& path) {
    std::string text = files.Text();
    TemporaryFile temp;
    if (!temp.Create(folder.c_str(), kTemporaryPrefix))
        return false;
    {
        FileHandle file(CreateFileA(temp.Path(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid() || !files::WriteWhole(file.Get(), text.data(), text.size()) ||
            !FlushFileBuffers(file.Get()))
            return false;
    }
    return temp.MoveTo(path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// What the file fileName remembers.
orvdl::InstalledFiles Load(const char* fileName) {
    std::string folder, path;
    if (!StoredFilePath(fileName, folder, path))
        return orvdl::InstalledFiles();
    return ReadFrom(path);
}

// Forgets name in the file fileName; false when it cannot be written.
bool Forget(const char* fileName, const std::string& name) {
    std::string folder, path;
    if (!StoredFilePath(fileName, folder, path))
        return false;
    orvdl::InstalledFiles files = ReadFrom(path);
    return !files.Forget(name) || WriteInstalled(files, folder, path);
}

// Remembers name with digest, now, in the file fileName; false when it cannot be written.
bool Remember(const char* fileName, const char* name, const std::string& digest) {
    std::string folder, path;
    if (name == nullptr || !StoredFilePath(fileName, folder, path))
        return false;
    orvdl::InstalledFiles files = ReadFrom(path);
    return files.Remember(name, digest, Now()) && WriteInstalled(files, folder, path);
}

} // namespace

orvdl::InstalledFiles LoadInstalledFiles() {
    return Load(orvdl::kInstalledFileName);
}

bool RememberInstalledFile(const char* name, const std::string& digest) {
    if (!Remember(orvdl::kInstalledFileName, name, digest))
        return false;
    // Installed again, the file's update is no longer ignored (a failure leaves it ignored).
    Forget(orvdl::kIgnoredFileName, name);
    return true;
}

bool ForgetInstalledFile(const std::string& name) {
    if (!Forget(orvdl::kInstalledFileName, name))
        return false;
    Forget(orvdl::kIgnoredFileName, name);
    return true;
}

orvdl::InstalledFiles LoadIgnoredUpdates() {
    return Load(orvdl::kIgnoredFileName);
}

bool IgnoreUpdate(const std::string& name, const std::string& digest) {
    return Remember(orvdl::kIgnoredFileName, name.c_str(), digest);
}
