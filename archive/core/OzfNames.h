// Path and member-name rules of the archive library. Free of windows.h: the Win32 layer passes
// in what it asks the system (the current folder).
#pragma once

#include <cstddef>

namespace ozf {

constexpr size_t kPathCapacity = 260; // 259 characters and the terminator

// Divides path into a folder that ends in a backslash and a file name. currentFolder is the
// current folder of the current drive (for example "D:\work"); its first letter is the current
// drive. A path beginning with a backslash gets the current drive; a bare name gets the current
// folder; a relative path with folders is taken below the current folder; a drive without a
// backslash (C:a.ozf) takes the current folder when it is the current drive, else that drive's
// root. folder and file each hold kPathCapacity characters and are cut to fit; the result is
// false when they were cut or do not fit together in one path of kPathCapacity characters.
bool SplitPath(const char* path, const char* currentFolder, char* folder, char* file);

// The stored name a file gets by default in an archive whose folder is archiveFolder (lower
// case, ending in a backslash; empty when no archive is open). folder and file are the parts
// SplitPath gave for the file. Writes name and fullPath (folder followed by file), each of
// kPathCapacity characters, cut to fit. False when fullPath had to be cut; *nameWhole (when
// given) says whether name was not cut either.
bool DefaultMemberName(const char* folder, const char* file, const char* archiveFolder, char* name,
                       char* fullPath, bool* nameWhole = nullptr);

// True when name has the form of a full path: at least two characters, beginning with a
// backslash or with a colon as second character.
bool IsFullPath(const char* name);

// True when name may be placed inside a folder: under Windows' own rules it names a plain file
// in that folder or below it. Refused: empty names, '\' or '/' at the start, empty parts, parts
// made only of dots and blanks, any ':', and reserved device names (CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, CLOCK$, COM1-COM9 and LPT1-LPT9 with the superscript digits 1, 2 and 3 of code page
// 1252 (bytes 0xB9, 0xB2, 0xB3) counted as digits, each with or without an extension) as any
// part. This is the one name rule of the archive, the exchange and the downloader.
bool IsSafeRelativeName(const char* name);

// The destination ExtractFileToDir gives a member name with an optional destination name dest in
// the folder dir, written to out (kPathCapacity characters): dest itself when it is a full path;
// else dir, a backslash when dir is not empty and ends in none, and the part placed (name, or
// dest when neither is a full path), which must pass IsSafeRelativeName. False when the part is
// refused or the path does not fit.
bool PlaceInFolder(const char* dir, const char* name, const char* dest, char* out);

} // namespace ozf
