// The build settings of this installer: the one place where the product, its receiver, their
// names, the game it depends on and the default folders are fixed. Free of windows.h.
#pragma once

#include <cstddef>

constexpr const char* kProductId = "Trazzle";
constexpr const char* kProductFullName = "Trazzle";
constexpr const char* kReceiverId = "Zendrel";
constexpr const char* kSetupDisplayName = "Trazzle for Gorvath";
// Registry keys below HKEY_LOCAL_MACHINE under which the game's folder is looked up, in order.
constexpr const char* kDependencyKeys[] = {"SOFTWARE\\Kelbrin\\Gorvath"};
constexpr size_t kDependencyKeyCount = sizeof kDependencyKeys / sizeof kDependencyKeys[0];
constexpr const char* kDependencyName = "Gorvath";
constexpr const char* kDefaultProductSubfolder = "Program Files\\Orv\\Trazzle";
constexpr const char* kReceiverSubfolder = "\\Orv";
// The product's uninstaller, installed into the product folder.
constexpr const char* kUninstallerName = "TrazzleUninstall.exe";
