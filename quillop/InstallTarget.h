// Where one installation puts the product and the receiver, and the ids it registers them by:
// filled in by the installer before it installs, read by the member installing and the
// registration. Free of windows.h.
#pragma once

#include <cstddef>

// Paths and ids hold at most 259 characters.
constexpr size_t kInstallerTextCapacity = 260;

struct InstallTarget {
    char productFolder[kInstallerTextCapacity] = {};
    char receiverFolder[kInstallerTextCapacity] = {};
    char receiverId[kInstallerTextCapacity] = {};
    char displayName[kInstallerTextCapacity] = {};
    char productId[kInstallerTextCapacity] = {};
    char productFullName[kInstallerTextCapacity] = {};
};
