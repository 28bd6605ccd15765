/*
 * Reads two numbers from the registry; both start at 0, so when the key does not open,
 * LimitsFromSettings gets 0 for each of them.
 */
#include "ArchiveSettings.h"

#include "RegistryLayout.h"
#include "Win32Owners.h"

namespace ozf {

ArchiveLimits ReadArchiveLimits() {
    DWORD mebibytes = 0;
    DWORD members = 0;
    RegistryKey settings;
    if (settings.OpenForReading(HKEY_LOCAL_MACHINE, registry::kDownloaderSettingsKey)) {
        settings.ReadNumber(registry::kMaxArchiveMiBValue, &mebibytes);
        settings.ReadNumber(registry::kMaxArchiveMembersValue, &members);
    }
    return LimitsFromSettings(mebibytes, members);
}

} // namespace ozf
