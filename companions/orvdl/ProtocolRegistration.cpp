/*
 * Registers and unregisters the running program as the handler of the link protocol, identifying
 * it both times by its own full path.
 */
#include "ProtocolRegistration.h"

#include "BoundedText.h"
#include "MachineRegistrations.h"

#include <windows.h>

bool GetProgramPath(char* path, unsigned long cap) {
    DWORD n = GetModuleFileNameA(nullptr, path, cap);
    // A path cut to fit returns cap itself, so only a smaller count is a whole path.
    return n > 0 && n < cap;
}

bool RegisterProtocol() {
    char program[MAX_PATH];
    return GetProgramPath(program, sizeof program) && WriteProtocolRegistration(program);
}

bool UnregisterProtocol() {
    char program[MAX_PATH];
    if (!GetProgramPath(program, sizeof program))
        return false;
    return RemoveProtocolRegistration([&program](const char* registered) {
               return EqualsNoCase(registered, program);
           }) == ERROR_SUCCESS;
}
