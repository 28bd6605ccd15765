// Remove of a file this machine installed through the downloader: what the receiver wrote for it
// (every member of the archive it was handed, kept in the download folder, in the game folder of
// the file's kind) is deleted after a question, unless it was changed since, and the file is
// forgotten (InstalledStore.h) with its archive and information file. Nothing is deleted when
// the archive kept is not the one installed (its digest differs) or cannot be read.
#pragma once

#include "InstalledFiles.h"

#include <windows.h>

#include <string>

struct RemovalResult {
    enum class Status {
        Removed,  // text is the status line's
        Declined, // the player said No: nothing changed
        Failed,   // text names what failed; the file stays remembered
    };
    Status status = Status::Failed;
    std::string text;
};

// Removes installed (as remembered) after asking the player in a box owned by owner.
RemovalResult RemoveInstalledFile(HWND owner, const orvdl::InstalledFile& installed);
