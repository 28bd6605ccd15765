// Installing the members of a received archive all or nothing: every member is decoded into a
// staging folder of the install's own ("ozf<8 hex digits>.tmp" in the kind's folder) first; only
// when all of them are there, and a journal naming each destination with its new file and the
// copy of its old one is written and flushed, do they take their places, each replacing its old
// file in one rename. A failure at any point leaves the folder's files as they were and removes
// the folders the install made. A crash leaves the staging folder behind, and
// RecoverUnfinishedInstalls, run before the next install, puts the old files back from it (or,
// when every new file was already in, keeps the new set) and removes it.
#pragma once

#include "OrvZipFile.h"

// Installs every member of zip into folder (ending in a backslash). False when a member name
// would leave the folder, a member cannot be decoded whole, or the files cannot be put in place.
bool InstallAllOrNothing(OrvZipFile& zip, const char* folder);

// Finishes what installs into folder (ending in a backslash) that a crash cut short left there:
// each one's old files are put back, or its new set kept when all of it was in, and its staging
// folder and the folders it made are removed. The staging folder of an install that is still
// running (its journal held open) is left alone.
void RecoverUnfinishedInstalls(const char* folder);
