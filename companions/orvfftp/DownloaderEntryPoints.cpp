// The downloader's registry of file data types (layout in DownloaderRegistryLayout.h).
#include "BoundedText.h"
#include "DownloaderRegistryLayout.h"
#include "Library.h"
#include "OrvfftpApi.h"
#include "MachineRegistrations.h"

using orvfftp::Library;
using orvfftp::WithLibrary;

extern "C" {

// Registers dataType for program; refused (nothing written) for an invalid name, a null or empty
// program, or a program or command longer than the layout allows. A null command is empty.
void ORVFFTP_CALL FO_DownloaderRegisterFileDataType(const char* dataType, const char* program,
                                                    const char* command, uint32_t installable,
                                                    uint32_t flags, uint32_t level) {
    // Under the lock, so that two registrations of one process never take the same Sequence.
    WithLibrary([&](Library&) {
        WriteDataTypeRegistration(dataType, program, command, installable, flags, level);
    });
}

// Removes the registration of dataType when it names program (ignoring case); nothing otherwise.
void ORVFFTP_CALL FO_DownloaderUnregisterFileDataType(const char* dataType, const char* program) {
    if (program == nullptr)
        return;
    WithLibrary([&](Library&) {
        RemoveDataTypeRegistration(dataType, [program](const char* registered) {
            return EqualsNoCase(registered, program);
        });
    });
}

} // extern "C"

ORVFFTP_CHECK_SIGNATURE(FO_DownloaderRegisterFileDataType);
ORVFFTP_CHECK_SIGNATURE(FO_DownloaderUnregisterFileDataType);
