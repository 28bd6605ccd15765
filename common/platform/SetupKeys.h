// Reading values below HKEY_LOCAL_MACHINE as the installer wrote them: any value as text, and
// the folder that a setup key records.
#pragma once

#include <cstddef>

// The value name of key below HKEY_LOCAL_MACHINE as text into text (capacity cap, cut to fit):
// a value of any type is taken as text, at most 259 characters of the bytes read, whether they
// end in a terminator or not. True when a value was read and its text fits whole; text is empty
// when the key or value is missing (and then false).
bool ReadMachineString(const char* key, const char* name, char* text, size_t cap);

// ReadMachineString of the setup key of id (kSetupRoot, a backslash and id), value "Directory".
bool ReadSetupDirectory(const char* id, char* text, size_t cap);
