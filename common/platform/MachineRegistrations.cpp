/*
 * Writes and removes per-data-type registrations and a URL protocol under HKEY_LOCAL_MACHINE. The
 * receiver functions apply the single data type functions to each row of kReceiverRegistrations. A
 * write that fails partway deletes its key, so no half-filled registration stays behind. Each
 * removal first reads the registered program back and asks the caller's isProgram about it, so
 * another program's entry survives.
 */
#include "MachineRegistrations.h"

#include "DownloaderProtocol.h"
#include "DownloaderRegistryLayout.h"
#include "ProgramRegistrations.h"
#include "Win32Owners.h"

#include <windows.h>

#include <shlwapi.h>

#include <string>

namespace {

// A key that is already gone counts as removed, so a removal can be repeated without an error.
bool IsGoneStatus(long status) {
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

} // namespace

bool WriteDataTypeRegistration(const char* dataType, const char* program, const char* command,
                               uint32_t installable, uint32_t flags, uint32_t level) {
    if (command == nullptr)
        command = "";
    char path[orvfftp::kDataTypeKeyPathCapacity];
    // Name, program and command are checked before the registry is touched, so a refused call uses
    // up no sequence number.
    if (!orvfftp::DataTypeKeyPath(dataType, path, sizeof path) ||
        !orvfftp::IsRegisteredTextInBounds(program) || program[0] == '\0' ||
        !orvfftp::IsRegisteredTextInBounds(command))
        return false;
    RegistryKey downloader;
    if (!downloader.Create(HKEY_LOCAL_MACHINE, orvfftp::kDownloaderKey))
        return false;
    // With 7 stored, this registration takes 7 and 8 is stored for the next one. The counter moves
    // on before the type key is written, so a later failure leaves a gap in the numbers rather
    // than a number used twice.
    DWORD sequence = 1;
    downloader.ReadNumber(orvfftp::kNextSequenceValue, &sequence);
    if (!downloader.WriteNumber(orvfftp::kNextSequenceValue, sequence + 1))
        return false;
    RegistryKey type;
    if (!type.Create(HKEY_LOCAL_MACHINE, path))
        return false;
    const bool whole = type.WriteText(orvfftp::kProgramValue, program) &&
                       type.WriteText(orvfftp::kCommandValue, command) &&
                       type.WriteNumber(orvfftp::kInstallableValue, installable) &&
                       type.WriteNumber(orvfftp::kFlagsValue, flags) &&
                       type.WriteNumber(orvfftp::kLevelValue, level) &&
                       type.WriteNumber(orvfftp::kSequenceValue, sequence);
    // Closed before a possible delete, because Windows keeps a deleted key until its last handle
    // is closed.
    type.Close();
    // This also drops an earlier registration of the same data type, whose values may be partly
    // overwritten by now.
    if (!whole)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    return whole;
}

long RemoveDataTypeRegistration(const char* dataType, const ProgramMatch& isProgram) {
    char path[orvfftp::kDataTypeKeyPathCapacity];
    if (!orvfftp::DataTypeKeyPath(dataType, path, sizeof path))
        return ERROR_SUCCESS;
    char registered[orvfftp::kMaxRegisteredTextLength + 1];
    {
        // The block closes the key before the deletion below.
        RegistryKey type;
        if (!type.Open(HKEY_LOCAL_MACHINE, path, KEY_READ) ||
            !type.ReadText(orvfftp::kProgramValue, registered, sizeof registered))
            return ERROR_SUCCESS;
    }
    if (!isProgram(registered))
        return ERROR_SUCCESS;
    const long status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    return IsGoneStatus(status) ? ERROR_SUCCESS : status;
}

bool WriteReceiverRegistrations(const char* program) {
    bool all = true;
    // The call stands before "&& all", so the remaining rows are still written after one has
    // failed.
    for (const ReceiverRegistration& row : kReceiverRegistrations)
        all = WriteDataTypeRegistration(row.dataType, program, row.commandTemplate,
                                        row.installable, row.flags, row.level) &&
              all;
    return all;
}

long RemoveReceiverRegistrations(const ProgramMatch& isProgram) {
    long first = ERROR_SUCCESS;
    for (const ReceiverRegistration& row : kReceiverRegistrations) {
        const long status = RemoveDataTypeRegistration(row.dataType, isProgram);
        // Later rows are still tried after a failure; only the first error is kept.
        if (first == ERROR_SUCCESS)
            first = status;
    }
    return first;
}

namespace {

// The whole protocol key with everything below it; a key that is not there is no failure.
long DeleteProtocolKey() {
    // The command key lies below the protocol key, and RegDeleteKey refuses a key that has
    // subkeys, so the whole tree is deleted.
    const long status = static_cast<long>(SHDeleteKeyA(HKEY_LOCAL_MACHINE, orvdl::kProtocolKey));
    return IsGoneStatus(status) ? ERROR_SUCCESS : status;
}

} // namespace

bool WriteProtocolRegistration(const char* program) {
    const std::string command = orvdl::ProtocolCommand(program);
    bool written = false;
    {
        // Both handles close at the end of this block, before DeleteProtocolKey may run.
        RegistryKey protocol;
        RegistryKey open;
        written = protocol.Create(HKEY_LOCAL_MACHINE, orvdl::kProtocolKey) &&
                  protocol.WriteText(nullptr, orvdl::kProtocolDescription) &&
                  protocol.WriteText(orvdl::kUrlProtocolValue, "") &&
                  open.Create(HKEY_LOCAL_MACHINE, orvdl::kProtocolCommandKey) &&
                  open.WriteText(nullptr, command.c_str());
    }
    if (!written)
        DeleteProtocolKey();
    return written;
}

long RemoveProtocolRegistration(const ProgramMatch& isProgram) {
    char command[1024];
    {
        RegistryKey open;
        if (!open.OpenForReading(HKEY_LOCAL_MACHINE, orvdl::kProtocolCommandKey) ||
            !open.ReadText(nullptr, command, sizeof command))
            return ERROR_SUCCESS;
    }
    const std::string program = orvdl::CommandProgram(command);
    // A command from which no program can be taken has no known owner, so it is left alone.
    if (program.empty() || !isProgram(program.c_str()))
        return ERROR_SUCCESS;
    return DeleteProtocolKey();
}
