// What the downloader installed (InstalledFiles.h), kept in its download folder (DownloadFolder.h)
// in the file kInstalledFileName, and the updates the player ignored beside it in
// kIgnoredFileName (Updates.h), each rewritten whole through a temporary file.
#pragma once

#include "InstalledFiles.h"
#include "Updates.h"

#include <string>

// The files remembered; none when the file is not there or cannot be read.
orvdl::InstalledFiles LoadInstalledFiles();

// Remembers that name was installed with digest, now, and forgets an ignored update of it; false
// when Installed.txt cannot be written.
bool RememberInstalledFile(const char* name, const std::string& digest);

// Forgets name and an ignored update of it; false (the file as it was) when Installed.txt cannot
// be written. Forgetting a name that is not remembered is done.
bool ForgetInstalledFile(const std::string& name);

// The updates ignored: per name the digest of the archive the player chose not to install; none
// when the file is not there or cannot be read.
orvdl::InstalledFiles LoadIgnoredUpdates();

// Remembers, now, that the update of name to the archive of digest is ignored; false (nothing
// changed) when it cannot be written.
bool IgnoreUpdate(const std::string& name, const std::string& digest);
