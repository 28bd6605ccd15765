// Starting another program so that it inherits exactly the handles it is given.
#pragma once

#include "Win32Owners.h"

#include <windows.h>

#include <cstddef>

// The standard handles a started program gets; a null one: none.
struct StandardHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

// Starts program with commandLine (which CreateProcess may change) in a process of its own with
// no console, in folder (null: this process's), inheriting exactly the count handles given and
// the standard handles in standard, all of which must be inheritable, and no other handle of
// this process: what it is handed is all it can hold of its starter, whatever else this process
// has made inheritable. flags are further creation flags. True with the new process's handles in
// *started; false when it could not be started (GetLastError tells why), *started then holding
// nothing.
bool StartWithOnlyHandles(const char* program, char* commandLine, const HANDLE* handles,
                          size_t count, DWORD flags, StartedProcess* started,
                          const StandardHandles& standard = {}, const char* folder = nullptr);
