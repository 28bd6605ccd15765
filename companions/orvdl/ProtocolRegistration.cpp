#include "ProtocolRegistration.h"

#include "HandOver.h"
#include "Win32Owners.h"

#include <windows.h>

#include <shlwapi.h>

#include <string>

namespace {

// The whole key with everything below it; a key that is not there is no failure.
bool DeleteProtocolKey() {
    DWORD status = SHDeleteKeyA(HKEY_LOCAL_MACHINE, kProtocolKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

} // namespace

bool GetProgramPath(char* path, unsigned long cap) {
    DWORD n = GetModuleFileNameA(nullptr, path, cap);
    return n > 0 && n < cap;
}

bool RegisterProtocol() {
    char program[MAX_PATH];
    if (!GetProgramPath(program, sizeof program))
        return false;
    std::string command = orvdl::ProtocolCommand(program);
    bool written = false;
    {
        RegistryKey protocol;
        RegistryKey open;
        written = protocol.Create(HKEY_LOCAL_MACHINE, kProtocolKey) &&
                  protocol.WriteText(nullptr, kProtocolDescription) &&
                  protocol.WriteText("URL Protocol", "") &&
                  open.Create(HKEY_LOCAL_MACHINE, kProtocolCommandKey) &&
                  open.WriteText(nullptr, command.c_str());
    }
    if (!written)
        DeleteProtocolKey();
    return written;
}

bool UnregisterProtocol() {
    char program[MAX_PATH];
    if (!GetProgramPath(program, sizeof program))
        return false;
    char command[1024];
    {
        RegistryKey open;
        if (!open.OpenForReading(HKEY_LOCAL_MACHINE, kProtocolCommandKey) ||
            !open.ReadText(nullptr, command, sizeof command))
            return true;
    }
    if (!orvdl::CommandNamesProgram(command, program))
        return true;
    return DeleteProtocolKey();
}
