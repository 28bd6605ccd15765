// The folder that received archives and their information files are saved in.
//
// The setting HKEY_LOCAL_MACHINE\SOFTWARE\Orv\Trazzle\Downloader, REG_SZ "DownloadFolder", names
// it; when the setting is missing or empty, it is "Orv\Trazzle\Downloads" in the machine's common
// application data folder. Its path is handed to the receiving program, whose command line ends a
// path at '-' and keeps blanks in it: a configured path that holds a '-' or a blank is refused;
// for the default folder the short form of its path is taken when the long one holds them.
#pragma once

#include "RegistryLayout.h"

#include <cstddef>

using registry::kDownloaderKey;
constexpr char kDownloadFolderValue[] = "DownloadFolder";
constexpr char kDefaultDownloadFolder[] = "Orv\\Trazzle\\Downloads";

enum class DownloadFolderStatus {
    Ready,
    Unusable,    // the path holds a '-' or a blank
    NotCreated,  // the folder is not there and cannot be made
    NotFullPath, // the setting is no full path, or is too long
};

// Finds the folder, makes it when it is missing, and writes its full path without a trailing
// backslash into folder (capacity cap, at least 260). Whatever the status, folder names the
// path concerned (empty when none could be had).
DownloadFolderStatus PrepareDownloadFolder(char* folder, size_t cap);
