/*
 * Answers whether folders and files exist and creates missing folder levels under the install log.
 * CreateFolderLogged walks the same path up to four times through ForEachLevel: to count what
 * exists, to announce, to create and to keep. The journal thus names a level before it is on disk,
 * while the log gets entries only once the whole path exists.
 */
#include "FileSystem.h"

#include "BoundedText.h"
#include "InstallLogWriter.h"
#include "Win32Owners.h"
#include "core/LogEntries.h"

#include <windows.h>

#include <cstring>

bool FolderExists(const char* path) {
    if (path == nullptr || path[0] == '\0')
        return false;
    // A bare drive has no directory entry that FindFirstFileA could return, so its type decides.
    if (std::strlen(path) == 2 && path[1] == ':')
        return GetDriveTypeA(path) != DRIVE_UNKNOWN;
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(path, &found));
    if (!search.IsValid())
        return false;
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const char* path) {
    if (path == nullptr || path[0] == '\0')
        return false;
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

namespace {

// The levels of path from number first on, in order, each handed to step until it says stop.
template <typename Step> bool ForEachLevel(const char* path, int first, Step step) {
    char level[MAX_PATH];
    const char* cursor = nullptr;
    int number = 0;
    do {
        NextPathPrefix(path, level, sizeof level, &cursor);
        // Skipped levels are counted too: with first = 2, levels 0 and 1 pass by and step first
        // sees the third.
        if (number++ >= first && !step(level))
            return false;
    } while (cursor != nullptr);
    return true;
}

} // namespace

bool CreateFolderLogged(const char* path, const char* section, InstallLogWriter& log,
                        std::vector<std::string>* made) {
    int firstMissing = 0;
    if (ForEachLevel(path, 0, [&](const char* level) {
            // The count stops at the first missing level. If two of four levels exist,
            // firstMissing ends as 2 and the later passes start at the third.
            if (!FolderExists(level))
                return false;
            ++firstMissing;
            return true;
        }))
        return true; // every level is there: nothing to create or record

    ForEachLevel(path, firstMissing, [&](const char* level) {
        log.Announce(section, level, "");
        return true;
    });
    bool created = ForEachLevel(path, firstMissing, [&](const char* level) {
        if (CreateDirectoryA(level, nullptr)) {
            if (made != nullptr)
                made->push_back(level);
            return true;
        }
        // Levels created before the failure stay on disk and in made, but none of them is kept for
        // the log.
        MessageBoxA(nullptr, level, path, MB_OK);
        return false;
    });
    if (!created)
        return false;
    ForEachLevel(path, firstMissing, [&](const char* level) {
        log.Keep(section, level, "");
        return true;
    });
    return true;
}

std::string FoldedPath(const char* path) {
    std::string folded = path;
    for (char& c : folded)
        c = AsciiLower(c);
    return folded;
}
