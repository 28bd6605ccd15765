// The folders the installer derives from values below HKEY_LOCAL_MACHINE (read through
// SetupKeys.h).
#pragma once

#include <cstddef>

// The previous installation's product folder, else "X:\Program Files\Orv\Trazzle" on the drive
// of the system folder (C when that path starts with a backslash).
void GetDefaultProductFolder(char* folder, size_t cap);
// The game's folder from the first dependency key that names one; empty when none does.
void FindGameFolder(char* folder, size_t cap);
