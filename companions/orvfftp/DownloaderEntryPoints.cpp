// The downloader's registry of file data types (layout in DownloaderRegistryLayout.h).
#include "BoundedText.h"
#include "DownloaderRegistryLayout.h"
#include "Library.h"
#include "OrvfftpApi.h"
#include "Win32Owners.h"

using orvfftp::Library;
using orvfftp::WithLibrary;

extern "C" {

// Registers dataType for program; refused (nothing written) for an invalid name, a null or empty
// program, or a program or command longer than the layout allows. A null command is empty.
void ORVFFTP_CALL FO_DownloaderRegisterFileDataType(const char* dataType, const char* program,
                                                    const char* command, uint32_t installable,
                                                    uint32_t flags, uint32_t level) {
    if (command == nullptr)
        command = "";
    char path[orvfftp::kDataTypeKeyPathCapacity];
    if (!orvfftp::DataTypeKeyPath(dataType, path, sizeof path) ||
        !orvfftp::IsRegisteredTextInBounds(program) || program[0] == '\0' ||
        !orvfftp::IsRegisteredTextInBounds(command))
        return;
    // Under the lock, so that two registrations of one process never take the same Sequence.
    WithLibrary([&](Library&) {
        RegistryKey downloader;
        if (!downloader.Create(HKEY_LOCAL_MACHINE, orvfftp::kDownloaderKey))
            return;
        DWORD sequence = 1;
        downloader.ReadNumber(orvfftp::kNextSequenceValue, &sequence);
        if (!downloader.WriteNumber(orvfftp::kNextSequenceValue, sequence + 1))
            return;
        RegistryKey type;
        if (!type.Create(HKEY_LOCAL_MACHINE, path))
            return;
        bool whole = type.WriteText(orvfftp::kProgramValue, program) &&
                     type.WriteText(orvfftp::kCommandValue, command) &&
                     type.WriteNumber(orvfftp::kInstallableValue, installable) &&
                     type.WriteNumber(orvfftp::kFlagsValue, flags) &&
                     type.WriteNumber(orvfftp::kLevelValue, level) &&
                     type.WriteNumber(orvfftp::kSequenceValue, sequence);
        type.Close();
        if (!whole)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    });
}

// Removes the registration of dataType when it names program (ignoring case); nothing otherwise.
void ORVFFTP_CALL FO_DownloaderUnregisterFileDataType(const char* dataType, const char* program) {
    char path[orvfftp::kDataTypeKeyPathCapacity];
    if (!orvfftp::DataTypeKeyPath(dataType, path, sizeof path) || program == nullptr)
        return;
    WithLibrary([&](Library&) {
        char registered[orvfftp::kMaxRegisteredTextLength + 1];
        RegistryKey type;
        if (!type.Open(HKEY_LOCAL_MACHINE, path, KEY_READ) ||
            !type.ReadText(orvfftp::kProgramValue, registered, sizeof registered))
            return;
        type.Close();
        if (EqualsNoCase(registered, program))
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    });
}

} // extern "C"

ORVFFTP_CHECK_SIGNATURE(FO_DownloaderRegisterFileDataType);
ORVFFTP_CHECK_SIGNATURE(FO_DownloaderUnregisterFileDataType);
