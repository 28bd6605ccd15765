// Writing the install log "TrazzleInstall.inf" that the product's uninstaller reads: section
// names and the walk over a path's levels. The log's names are in InstallLogLayout.h. Free of
// windows.h.
#pragma once

#include "InstallLogLayout.h"

#include <cstddef>

// The log section of the install commands that were not carried out: key the program, value its
// argument and, in brackets, why. The uninstaller leaves it alone.
constexpr const char* kCommandsNotRunSection = "Install Commands Not Run";

// "%s %s" of prefix and word, cut to cap. False when it had to be cut.
bool FormatSectionName(const char* prefix, const char* word, char* section, size_t cap);
// "%s\%s" of folder and file name, cut to cap. False when it had to be cut.
bool JoinPath(const char* folder, const char* name, char* path, size_t cap);

// One step of the walk over the levels of path: with *cursor null the first backslash from the
// start is searched, else the next one after *cursor. Found: prefix := the text before it and
// *cursor points at it. None: prefix := the whole path and *cursor becomes null again. So
// C:\A\B gives C:, C:\A, C:\A\B. prefix is cut to cap.
void NextPathPrefix(const char* path, char* prefix, size_t cap, const char** cursor);

// Removes one trailing backslash from text, when present.
void RemoveTrailingBackslash(char* text);
