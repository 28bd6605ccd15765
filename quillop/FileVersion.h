// The version text of a file, read with the version functions of the system folder's
// version.dll (loaded at run time from there only).
#pragma once

#include <cstddef>

// "%d.%d.%d.%d" of the file version of path; "0.0.0.0" when it has none or it cannot be read.
void GetFileVersionText(const char* path, char* text, size_t cap);
