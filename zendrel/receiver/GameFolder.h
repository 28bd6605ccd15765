// Where the game Gorvath is installed: HKEY_LOCAL_MACHINE\SOFTWARE\Kelbrin\Gorvath "Path", read
// anew on every call, or the fixed fall-back folder (after a warning) when the game's key is
// missing.
#pragma once

#include <cstddef>

// The game folder holds 259 characters and its terminator.
constexpr size_t kGameFolderCapacity = 260;

// The program-wide game folder text, refreshed from the registry. When the key opens but "Path"
// cannot be read (missing, not a text, or too long for the folder text) the text keeps what it
// held, empty at first. When the key is missing a warning box is shown, owned by the window with
// the keyboard focus, and the text becomes "C:\kelbrin\gorvath".
const char* GetGameFolder();

// GetGameFolder's text copied into buffer, which holds at least kGameFolderCapacity bytes.
void CopyGameFolder(char* buffer);
