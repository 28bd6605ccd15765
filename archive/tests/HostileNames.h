// Member names that climb out of the destination, name a drive, a device, a stream or a pipe, or
// are otherwise unsafe: every extraction and every exchange must refuse each of them.
#pragma once

inline const char* const kHostileNames[] = {
    "..\\a.dll",
    "sub\\..\\..\\a.dll",
    "../a.dll",
    "sub/../../a.dll",
    "C:\\a.dll",
    "C:a.dll",
    "\\a.dll",
    "/a.dll",
    "\\\\?\\C:\\a.dll",
    "\\\\.\\pipe\\a",
    "a.txt:stream",
    ".. ",
    "...",
    "sub\\\\a.dll",
    "CON",
    "nul.txt",
    "sub\\COM1.dat",
    "LPT9",
    "aux",
};
