// Installing a received file: reading the information file the downloader wrote beside it, and
// unpacking the received archive into its kind's folder of the game.
#pragma once

#include "FileKinds.h"
#include "MetaDataRef.h"

// The metadata record of the information file at path. A new empty record when the file cannot
// be read, is larger than kInfoFileSizeLimit, has no separator, or its raw record is cut short
// or malformed.
MetaDataRef ReadInfoFile(const char* path);

// Unpacks every member of the archive at archivePath into the kind's folder below the game
// folder, after asking (owned by the main window) whether to replace what is there when that
// folder exists. All or nothing: every member is decoded before any takes its place. 42
// installed; 100 the user answered No (nothing written); 101 the file is not a readable archive,
// the kind's folder does not fit in 255 characters, or a member could not be written (the
// folder's files are then as they were).
int InstallReceivedFile(FileKind kind, const char* archivePath);
