// Installing the members of a received archive all or nothing: every member is decoded into a
// file of its own beside its destination first; only when all of them are there do they take
// their places, each replacing its old file in one rename, a copy of the old one kept until the
// last new one is in. A failure at any point leaves the folder's files as they were and removes
// the folders the install made; a crash leaves every file whole, old or new.
#pragma once

#include "OrvZipFile.h"

// Installs every member of zip into folder (ending in a backslash). False when a member name
// would leave the folder, a member cannot be decoded whole, or the files cannot be put in place.
bool InstallAllOrNothing(OrvZipFile& zip, const char* folder);
