// Loading the transfer library Orvfftp.dll, the one way the receiver and the downloader do it:
// the file in a folder of the product, by its full path, never through the search path; the
// library's own folder is searched first for the libraries it needs in turn. Each program says
// which folder: the receiver the product's setup key, the downloader its own folder (the product
// folder, where the installer puts both).
#pragma once

#include <windows.h>

#include <cstddef>

// folder, one backslash and fileName into path (capacity cap). False, with an empty path, when
// folder is empty (a path from the root of the current drive is no folder of the product) or
// the whole path does not fit.
bool TransferLibraryPathIn(const char* folder, const char* fileName, char* path, size_t cap);

// Loads the library at path; null when path is empty or the library cannot be loaded. The caller
// owns the module (a ModuleHandle frees it).
HMODULE LoadTransferLibraryFile(const char* path);
