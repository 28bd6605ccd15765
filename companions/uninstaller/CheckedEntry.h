// A file or folder that the uninstaller removes, opened once and checked on its handle, and then
// changed only through that handle: no name is looked up twice, so nothing swapped in between a
// check and a delete is ever reached.
#pragma once

#include "Win32Owners.h"

#include <windows.h>

#include <string>

enum class EntryOpened {
    Opened,
    Gone,        // nothing at the path
    ThroughLink, // the entry is a link, or a level of its path from the drive's root down to it
                 // (the product's folder included) leads somewhere else
    WrongKind,   // a folder where a file was expected, or a file where a folder was
    Failed,      // could not be opened: Error() says why
};

class CheckedEntry {
public:
    // Opens path (full and normalised) itself, never what a link there points to, for deleting
    // and for changing its attributes, sharing it for reading and writing only (nobody can move
    // or delete it meanwhile), and checks through the handle that it is of the kind expected, no
    // link, and that the path the handle reaches is path itself, letter case aside. Anything but
    // Opened leaves nothing open.
    EntryOpened Open(const std::string& path, bool folder);

    DWORD Attributes() const { return m_attributes; }
    // The system's error code of the last failed call (of Open when it answered Failed).
    DWORD Error() const { return m_error; }

    // Sets the entry's attributes through the handle. False (Error() says why) when it fails.
    bool SetAttributes(DWORD attributes);
    // Marks the entry for deletion: it goes when the handle closes (for a folder only when it
    // is empty; ERROR_DIR_NOT_EMPTY otherwise). False (Error() says why) when it cannot be.
    bool Delete();
    // Moves the entry to target, replacing a file there. False (Error() says why) when it fails.
    bool MoveTo(const std::string& target);
    void Close() { m_handle.Close(); }

private:
    FileHandle m_handle;
    DWORD m_attributes = 0;
    DWORD m_error = ERROR_SUCCESS;
};
