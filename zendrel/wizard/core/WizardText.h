// Text routines of the upload wizard that every page shares. Free of windows.h.
#pragma once

#include <cstddef>

// A path or file name in a fixed field: 259 characters and the terminator.
constexpr size_t kPathTextCapacity = 260;

struct PathText {
    char text[kPathTextCapacity] = {};
    bool whole = true; // false when text had to be cut
    const char* c_str() const { return text; }
};

// A copy of text in which everything after the last '.' is replaced by extension (given without
// the dot). The search runs over the whole text, so a dot in a folder name counts when the file
// name has none; a text without any dot comes back unchanged. The copy is cut to 259 characters
// (whole then says so). A null text gives an empty copy.
PathText ReplaceExtension(const char* text, const char* extension);

// The part of path after its last backslash, or null when path holds no backslash (or is null).
const char* NameAfterLastBackslash(const char* path);
