/*
 * Both functions walk kReceiverRegistrations with the running program's path, so the pairs of data
 * type and path removed are those registered as long as the program has not moved.
 */
#include "Registration.h"

#include "FileKinds.h"
#include "TransferCalls.h"

#include <windows.h>

namespace {

constexpr DWORD kProgramPathCapacity = 256;

// The running program's full path, cut by the system to the buffer and always terminated.
void GetProgramPath(char (&path)[kProgramPathCapacity]) {
    DWORD length = GetModuleFileNameA(nullptr, path, kProgramPathCapacity);
    // A path that is cut makes the call return the capacity, 256, so the terminator goes to index
    // 255; a failed call returns 0 and leaves an empty path.
    path[length < kProgramPathCapacity ? length : kProgramPathCapacity - 1] = '\0';
}

} // namespace

int RegisterFileDataTypes() {
    char program[kProgramPathCapacity];
    GetProgramPath(program);
    for (const ReceiverRegistration& row : kReceiverRegistrations)
        CallFO_DownloaderRegisterFileDataType(row.dataType, program, row.commandTemplate,
                                              row.installable, row.flags, row.level);
    return 1;
}

int UnregisterFileDataTypes() {
    char program[kProgramPathCapacity];
    GetProgramPath(program);
    for (const ReceiverRegistration& row : kReceiverRegistrations)
        CallFO_DownloaderUnregisterFileDataType(row.dataType, program);
    return 1;
}
