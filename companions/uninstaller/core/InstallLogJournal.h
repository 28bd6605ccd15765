// The install log's journal, which an installation that did not finish leaves beside the log (its
// format: InstallLogLayout.h). It names what that installation made or was about to make, and is
// read with the log's reader and bounds, so that its entries go through the same checks and
// removal rules as the log's. Free of windows.h.
#pragma once

#include "InstallLog.h"

#include <cstddef>
#include <string>

// Reads the whole entries of a journal of size bytes (an append that a crash cut short is left
// out); every entry is marked as the journal's.
InstallLog ParseInstallLogJournal(const char* data, size_t size);

// Appends to log, in the journal's order, each entry of journal whose section and key (ignoring
// case) the log does not hold yet, up to kMaxLogEntries in all (the rest are counted as
// dropped). Returns how many were appended.
size_t MergeInstallLogJournal(InstallLog& log, const InstallLog& journal);

// The receiver folder an installation puts below the game folder: one trailing backslash
// removed and "\Orv" appended unless it ends so already. Empty for an empty game folder.
std::string ReceiverFolderOfGame(const std::string& gameFolder);
