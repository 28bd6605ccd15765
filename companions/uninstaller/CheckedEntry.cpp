// Deleting and moving through a handle takes SetFileInformationByHandle and the handle's final
// path GetFinalPathNameByHandle, both of Windows Vista, on which the uninstaller's manifest sets
// its lowest supported system.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600

#include "CheckedEntry.h"

#include "BoundedText.h"

#include <memory>
#include <new>

namespace {

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The handle's path in the form of a normal full path: without the "\\?\" prefix, a share
// without "\\?\UNC". Empty when it cannot be had.
std::string FinalPath(HANDLE handle) {
    char path[2 * MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleA(handle, path, sizeof path,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string result(path, length);
    if (result.rfind("\\\\?\\UNC\\", 0) == 0)
        result.erase(2, 6); // "\\?\UNC\server" to "\\server"
    else if (result.rfind("\\\\?\\", 0) == 0)
        result = result.substr(4);
    while (result.size() > 3 && result.back() == '\\')
        result.pop_back();
    return result;
}

} // namespace

EntryOpened CheckedEntry::Open(const std::string& path, bool folder) {
    m_handle.Close();
    m_handle.Reset(CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr));
    if (!m_handle.IsValid()) {
        m_error = GetLastError();
        return IsGone(m_error) ? EntryOpened::Gone : EntryOpened::Failed;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(m_handle.Get(), &information)) {
        m_error = GetLastError();
        m_handle.Close();
        return EntryOpened::Failed;
    }
    m_attributes = information.dwFileAttributes;
    EntryOpened result = EntryOpened::Opened;
    if ((m_attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !EqualsNoCase(FinalPath(m_handle.Get()).c_str(), path.c_str()))
        result = EntryOpened::ThroughLink;
    else if (((m_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder)
        result = EntryOpened::WrongKind;
    if (result != EntryOpened::Opened)
        m_handle.Close();
    return result;
}

bool CheckedEntry::SetAttributes(DWORD attributes) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    if (!SetFileInformationByHandle(m_handle.Get(), FileBasicInfo, &basic, sizeof basic)) {
        m_error = GetLastError();
        return false;
    }
    m_attributes = attributes;
    return true;
}

bool CheckedEntry::Delete() {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (!SetFileInformationByHandle(m_handle.Get(), FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
        m_error = GetLastError();
        return false;
    }
    return true;
}

bool CheckedEntry::MoveTo(const std::string& target) {
    // The name in the system's own form, which every version takes.
    std::string native = "\\??\\";
    native += target.rfind("\\\\", 0) == 0 ? "UNC\\" + target.substr(2) : target;
    const int characters = MultiByteToWideChar(CP_ACP, 0, native.c_str(), -1, nullptr, 0);
    if (characters <= 1) {
        m_error = ERROR_INVALID_NAME;
        return false;
    }
    // The structure ends in the name, which runs past its declared one character.
    const size_t nameBytes = static_cast<size_t>(characters) * sizeof(WCHAR);
    const size_t size = sizeof(FILE_RENAME_INFO) + nameBytes;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]());
    if (!buffer) {
        m_error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes - sizeof(WCHAR));
    MultiByteToWideChar(CP_ACP, 0, native.c_str(), -1, rename->FileName, characters);
    if (!SetFileInformationByHandle(m_handle.Get(), FileRenameInfo, rename,
                                    static_cast<DWORD>(size))) {
        m_error = GetLastError();
        return false;
    }
    return true;
}
