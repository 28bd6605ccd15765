#include "Registrations.h"

#include "HandOver.h"
#include "Win32Owners.h"

bool FindRegistration(const char* dataType, DataTypeRegistration& out) {
    char keyPath[orvfftp::kDataTypeKeyPathCapacity];
    if (!orvfftp::DataTypeKeyPath(dataType, keyPath, sizeof keyPath))
        return false;
    RegistryKey key;
    if (!key.OpenForReading(HKEY_LOCAL_MACHINE, keyPath))
        return false;
    DataTypeRegistration found;
    DWORD installable = 0;
    if (!key.ReadText(orvfftp::kProgramValue, found.program, sizeof found.program) ||
        !orvdl::IsFullProgramPath(found.program) ||
        !key.ReadNumber(orvfftp::kInstallableValue, &installable) || installable != 1)
        return false;
    key.ReadText(orvfftp::kCommandValue, found.command, sizeof found.command);
    out = found;
    return true;
}
