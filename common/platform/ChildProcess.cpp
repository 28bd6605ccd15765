// The attribute list that names the inherited handles exists from Windows Vista on, the oldest
// Windows the programs run on.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600

#include "ChildProcess.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

bool StartWithOnlyHandles(const char* program, char* commandLine, const HANDLE* handles,
                          size_t count, DWORD flags, StartedProcess* started,
                          const StandardHandles& standard, const char* folder) {
    *started = StartedProcess();
    // The handles handed on: those given, then each standard handle not among them.
    std::vector<HANDLE> inherited(handles, handles + count);
    for (HANDLE handle : {standard.input, standard.output, standard.error}) {
        if (handle != nullptr &&
            std::find(inherited.begin(), inherited.end(), handle) == inherited.end())
            inherited.push_back(handle);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0)
        return false;
    std::unique_ptr<unsigned char[]> storage(new (std::nothrow) unsigned char[size]);
    if (!storage) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
        return false;
    STARTUPINFOEXA startup = {};
    startup.StartupInfo.cb = sizeof startup;
    // Only the standard handles given: nothing of this process's console or pipes goes along.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = standard.input;
    startup.StartupInfo.hStdOutput = standard.output;
    startup.StartupInfo.hStdError = standard.error;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION process = {};
    // An empty list would mean "inherit everything": with nothing to hand on, inherit nothing.
    const bool inherit = !inherited.empty();
    const bool listed =
        !inherit || UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                              inherited.data(), inherited.size() * sizeof(HANDLE),
                                              nullptr, nullptr);
    const bool ok =
        listed && CreateProcessA(program, commandLine, nullptr, nullptr, inherit ? TRUE : FALSE,
                                 flags | EXTENDED_STARTUPINFO_PRESENT | DETACHED_PROCESS, nullptr,
                                 folder, &startup.StartupInfo, &process);
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(list);
    if (!ok) {
        SetLastError(error);
        return false;
    }
    *started = StartedProcess(process);
    return true;
}

namespace {

// path without a "\\?\" or "\\?\UNC\" prefix, in place.
void StripLongPrefix(std::string& path) {
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0)
        path = "\\\\" + path.substr(8);
    else if (path.compare(0, 4, "\\\\?\\") == 0)
        path.erase(0, 4);
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(),
                                                  static_cast<int>(a.size()), b.data(),
                                                  static_cast<int>(b.size())) == CSTR_EQUAL;
}

// The long form of a full path that exists; empty when it cannot be taken.
std::string LongFormOf(const char* path) {
    char buffer[MAX_PATH];
    const DWORD length = GetLongPathNameA(path, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer)
        return std::string();
    return std::string(buffer, length);
}

} // namespace

DWORD HeldProgram::Hold(const char* path) {
    m_file.Close();
    m_path[0] = '\0';
    const size_t length = std::strlen(path);
    // A full path: a drive, a colon and a backslash, or a network path; no quote, which would
    // end the quoted program in the command line.
    const bool full = length >= 3 && ((path[1] == ':' && path[2] == '\\') ||
                                      (path[0] == '\\' && path[1] == '\\'));
    if (!full || length >= sizeof m_path || std::strchr(path, '"') != nullptr)
        return ERROR_BAD_PATHNAME;
    // The link itself is opened, never what it points to: a link is refused below.
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsValid())
        return GetLastError();
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(file.Get(), &information))
        return GetLastError();
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ERROR_DIRECTORY;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        information.nNumberOfLinks != 1)
        return ERROR_CANT_ACCESS_FILE;
    char final[MAX_PATH + 8];
    const DWORD finalLength = GetFinalPathNameByHandleA(
        file.Get(), final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (finalLength == 0 || finalLength >= sizeof final)
        return ERROR_CANT_ACCESS_FILE;
    std::string reached(final, finalLength);
    StripLongPrefix(reached);
    const std::string asked = LongFormOf(path);
    if (asked.empty() || !SameTextNoCase(reached, asked))
        return ERROR_CANT_ACCESS_FILE;
    std::memcpy(m_path, path, length + 1);
    m_file = std::move(file);
    return ERROR_SUCCESS;
}

HeldRun HeldProgram::RunAndWait(const char* argument, DWORD timeoutMs, DWORD* detail) {
    *detail = 0;
    if (!m_file.IsValid()) {
        *detail = ERROR_INVALID_HANDLE;
        return HeldRun::NotStarted;
    }
    std::string line = std::string("\"") + m_path + "\"";
    if (argument != nullptr && argument[0] != '\0')
        line += std::string(" ") + argument;
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    StartedProcess started;
    if (!StartWithOnlyHandles(m_path, commandLine.data(), nullptr, 0, 0, &started)) {
        *detail = GetLastError();
        m_file.Close();
        return HeldRun::NotStarted;
    }
    const DWORD waited = WaitForSingleObject(started.process.Get(), timeoutMs);
    // Mapped when it started, and ended or left to run now: the file may go.
    m_file.Close();
    if (waited != WAIT_OBJECT_0)
        return HeldRun::StillRunning;
    DWORD code = 0;
    GetExitCodeProcess(started.process.Get(), &code);
    *detail = code;
    return HeldRun::Finished;
}

const char* HeldRunReason(HeldRun run) {
    switch (run) {
    case HeldRun::Finished:
        return "";
    case HeldRun::StillRunning:
        return "started, but still running after 60 seconds; no longer waited for";
    case HeldRun::NotStarted:
        return "could not be started";
    }
    return "";
}

const char* HoldErrorReason(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return "";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "its file is in use by another program, which could change it; not started";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "its file is missing; not started";
    case ERROR_DIRECTORY:
        return "a folder, not a program; not started";
    case ERROR_CANT_ACCESS_FILE:
        return "its file is reached through a link or is not the installed file; not started";
    default:
        return "its file could not be held against change; not started";
    }
}
