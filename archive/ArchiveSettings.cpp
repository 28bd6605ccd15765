#include "ArchiveSettings.h"

#include "Win32Owners.h"

namespace ozf {

ArchiveLimits ReadArchiveLimits() {
    DWORD mebibytes = 0;
    DWORD members = 0;
    RegistryKey settings;
    if (settings.OpenForReading(HKEY_LOCAL_MACHINE, kArchiveSettingsKey)) {
        settings.ReadNumber(kMaxArchiveMiBValue, &mebibytes);
        settings.ReadNumber(kMaxArchiveMembersValue, &members);
    }
    return LimitsFromSettings(mebibytes, members);
}

} // namespace ozf
