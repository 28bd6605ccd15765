/*
 * Looks up the program and command registered for a data type in the machine's registry. Both
 * lookups share one reader and differ in the data type and in whether the installable mark is
 * demanded.
 */
#include "Registrations.h"

#include "FileKindTable.h"
#include "HandOver.h"
#include "Win32Owners.h"

namespace {

// The registration of dataType; with installable, only one registered as installable.
bool ReadRegistration(const char* dataType, bool installable, DataTypeRegistration& out) {
    char keyPath[orvfftp::kDataTypeKeyPathCapacity];
    if (!orvfftp::DataTypeKeyPath(dataType, keyPath, sizeof keyPath))
        return false;
    RegistryKey key;
    if (!key.OpenForReading(HKEY_LOCAL_MACHINE, keyPath))
        return false;
    // Filled locally first, so that out stays unchanged when a check fails.
    DataTypeRegistration found;
    DWORD marked = 0;
    if (!key.ReadText(orvfftp::kProgramValue, found.program, sizeof found.program) ||
        !orvdl::IsFullProgramPath(found.program) ||
        (installable && (!key.ReadNumber(orvfftp::kInstallableValue, &marked) || marked != 1)))
        return false;
    // The result is not looked at, since a registration without a command still counts.
    key.ReadText(orvfftp::kCommandValue, found.command, sizeof found.command);
    out = found;
    return true;
}

} // namespace

bool FindRegistration(const char* dataType, DataTypeRegistration& out) {
    return ReadRegistration(dataType, true, out);
}

bool FindUploadLauncher(DataTypeRegistration& out) {
    return ReadRegistration(kUploadLauncherDataType, false, out);
}
