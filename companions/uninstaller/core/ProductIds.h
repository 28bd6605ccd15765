// What this build of the uninstaller removes: the product's and the receiver's ids and names,
// the setup and uninstall key roots, and the install log's file name. Free of windows.h.
#pragma once

constexpr const char* kProductId = "Trazzle";
constexpr const char* kReceiverId = "Zendrel";
constexpr const char* kDisplayName = "Trazzle for Gorvath";
// Keys below HKEY_LOCAL_MACHINE: a setup key is the root followed by an id, an uninstall entry
// the root, a backslash and a name.
constexpr const char* kSetupRoot = "Software\\Quenlar\\Setup\\";
constexpr const char* kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kSetupDirectoryValue = "Directory";
// The game's key below HKEY_LOCAL_MACHINE and its folder's value: the installer puts the
// receiver below that folder unless it is told another one.
constexpr const char* kGameKey = "SOFTWARE\\Kelbrin\\Gorvath";
constexpr const char* kGamePathValue = "Path";
constexpr const char* kLogFileName = "TrazzleInstall.inf";
constexpr const char* kUninstallerCaption = "Trazzle for Gorvath Uninstall";
