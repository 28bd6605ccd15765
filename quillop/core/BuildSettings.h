// The build settings of this installer: the one place where the product, its receiver, their
// names, the game it depends on and the default folders are fixed. Free of windows.h.
#pragma once

#include "ProductIds.h"
#include "RegistryLayout.h"

#include <cstddef>

// The product's id (kProductId), the receiver's (kReceiverId) and the display name
// (kSetupDisplayName) are those the uninstaller and the receiver know (ProductIds.h).
constexpr const char* kProductFullName = "Trazzle";
// Registry keys below HKEY_LOCAL_MACHINE under which the game's folder is looked up, in order.
constexpr const char* kDependencyKeys[] = {registry::kGameKey};
constexpr size_t kDependencyKeyCount = sizeof kDependencyKeys / sizeof kDependencyKeys[0];
constexpr const char* kDependencyName = "Gorvath";
constexpr const char* kDefaultProductSubfolder = "Program Files\\Orv\\Trazzle";
constexpr const char* kReceiverSubfolder = "\\Orv";
