// The attribute list that names the inherited handles exists from Windows Vista on, the oldest
// Windows the programs run on.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600

#include "ChildProcess.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <new>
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
