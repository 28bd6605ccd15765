// The limits of a received archive as this machine sets them:
//
//   HKEY_LOCAL_MACHINE\SOFTWARE\Orv\Trazzle\Downloader\Settings
//       MaxArchiveMiB      REG_DWORD  the most its members may decode to, in MiB (1024 by default)
//       MaxArchiveMembers  REG_DWORD  the most members it may hold (10,000 by default)
//
// A value that is missing, 0 or not a REG_DWORD leaves its default.
#pragma once

#include "ArchiveLimits.h"

namespace ozf {

// The limits as registry::kDownloaderSettingsKey sets them.
ArchiveLimits ReadArchiveLimits();

} // namespace ozf
