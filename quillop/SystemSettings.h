// Values below HKEY_LOCAL_MACHINE that the installer reads, and the folders it derives from them.
#pragma once

#include <cstddef>

// The value name of key below HKEY_LOCAL_MACHINE as text (any type taken as text, at most 259
// characters) into text (capacity cap); empty when the key or value is missing.
void ReadMachineString(const char* key, const char* name, char* text, size_t cap);
// ReadMachineString of "Software\Quenlar\Setup\" followed by name, value "Directory".
void ReadSetupDirectory(const char* name, char* text, size_t cap);
// The previous installation's product folder, else "X:\Program Files\Orv\Trazzle" on the drive
// of the system folder (C when that path starts with a backslash).
void GetDefaultProductFolder(char* folder, size_t cap);
// The game's folder from the first dependency key that names one; empty when none does.
void FindGameFolder(char* folder, size_t cap);
