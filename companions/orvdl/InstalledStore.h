// What the downloader installed (InstalledFiles.h), kept in its download folder (DownloadFolder.h)
// in the file kInstalledFileName, rewritten whole through a temporary file.
#pragma once

#include "InstalledFiles.h"

#include <string>

// The files remembered; none when the file is not there or cannot be read.
orvdl::InstalledFiles LoadInstalledFiles();

// Remembers that name was installed with digest, now; false when it cannot be written.
bool RememberInstalledFile(const char* name, const std::string& digest);

// Forgets name; false (the file as it was) when it cannot be written. Forgetting a name that is
// not remembered is done.
bool ForgetInstalledFile(const std::string& name);
