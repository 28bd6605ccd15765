/*
 * Splits paths into folder and file, derives stored member names from those parts, and builds the
 * path a member is extracted to. SplitPath comes first: the folder it gives, with its closing
 * backslash, is what DefaultMemberName compares with the archive's folder. PlaceInFolder goes the
 * other way and puts a name below dir only when IsSafeRelativeName accepts it. Results go into the
 * caller's buffers of kPathCapacity characters, and a cut is carried in a bool to the return
 * value. No state is kept between calls.
 */
#include "OzfNames.h"

#include "BoundedText.h"

#include <cstring>

namespace ozf {

namespace {

bool EnsureTrailingBackslash(char* folder) {
    size_t len = std::strlen(folder);
    if (len == 0 || folder[len - 1] != '\\')
        return AppendText(folder, kPathCapacity, "\\");
    return true;
}

} // namespace

bool SplitPath(const char* path, const char* currentFolder, char* folder, char* file) {
    if (path == nullptr)
        path = "";
    if (currentFolder == nullptr)
        currentFolder = "";
    const char* lastSlash = std::strrchr(path, '\\');
    size_t folderLength = lastSlash ? static_cast<size_t>(lastSlash - path) + 1 : 0;
    bool whole = CopyText(file, kPathCapacity, lastSlash ? lastSlash + 1 : path);

    bool hasDrive = path[0] != '\0' && path[1] == ':';
    folder[0] = '\0';
    if (path[0] == '\\') {
        // With the current folder "d:\work", "\maps\a.ozf" gives the folder "D:\maps\": path
        // brings its own backslash, so the drive is written without one.
        char drive[3] = {AsciiUpper(currentFolder[0]), ':', '\0'};
        (void)CopyText(folder, kPathCapacity, drive); // three characters: they fit
        // The append stands before "&& whole" so that it still runs after an earlier cut.
        whole = AppendTextN(folder, kPathCapacity, path, folderLength) && whole;
    } else if (hasDrive && lastSlash != nullptr) {
        whole = AppendTextN(folder, kPathCapacity, path, folderLength) && whole;
    } else if (hasDrive) {
        if (AsciiUpper(path[0]) == AsciiUpper(currentFolder[0])) {
            whole = CopyText(folder, kPathCapacity, currentFolder) && whole;
            whole = EnsureTrailingBackslash(folder) && whole;
        } else {
            char root[4] = {path[0], ':', '\\', '\0'};
            (void)CopyText(folder, kPathCapacity, root); // four characters: they fit
        }
        // With no backslash in path, the first copy put the drive into file too; "C:a.ozf" is
        // copied again from its third character, as "a.ozf".
        whole = CopyText(file, kPathCapacity, path + 2) && whole;
    } else {
        // A bare name, or a relative path with folders below the current folder.
        whole = CopyText(folder, kPathCapacity, currentFolder) && whole;
        whole = EnsureTrailingBackslash(folder) && whole;
        whole = AppendTextN(folder, kPathCapacity, path, folderLength) && whole;
    }
    // Parts that fit alone can be too long together: 200 and 60 characters make 260, which leaves
    // no room for the terminator.
    return whole && std::strlen(folder) + std::strlen(file) < kPathCapacity;
}

bool DefaultMemberName(const char* folder, const char* file, const char* archiveFolder, char* name,
                       char* fullPath, bool* nameWhole) {
    bool whole =
        CopyText(fullPath, kPathCapacity, folder) && AppendText(fullPath, kPathCapacity, file);

    // The comparisons below are exact and archiveFolder is lower case, so a lowered copy is
    // compared while fullPath keeps its own case.
    char lowered[kPathCapacity];
    (void)CopyText(lowered, sizeof lowered, folder); // folder is a path of kPathCapacity
    AsciiLowerInPlace(lowered);
    size_t archiveLen = std::strlen(archiveFolder);

    bool named = true;
    if (std::strcmp(lowered, archiveFolder) == 0) {
        named = CopyText(name, kPathCapacity, file);
    } else if (std::strncmp(lowered, archiveFolder, archiveLen) == 0) {
        // The backslash that ends archiveFolder keeps "c:\work\" from matching "c:\workshop\". An
        // empty archiveFolder matches with length 0, so the name is then the full path.
        named = CopyText(name, kPathCapacity, fullPath + archiveLen);
    } else if (lowered[0] != '\0' && lowered[0] == archiveFolder[0]) {
        // Deepest common folder: the longest common prefix that ends in a backslash.
        size_t common = 0;
        for (size_t i = 0; lowered[i] != '\0' && lowered[i] == archiveFolder[i]; ++i) {
            if (lowered[i] == '\\')
                common = i + 1;
        }
        name[0] = '\0';
        // One step up for each folder of the archive below the common one. With the archive in
        // "c:\work\maps\" and the file in "c:\work\game\", common is 8, "maps\" gives one "..\",
        // and the name becomes "..\game\" and the file.
        for (size_t i = common; archiveFolder[i] != '\0'; ++i) {
            if (archiveFolder[i] == '\\')
                named = AppendText(name, kPathCapacity, "..\\") && named;
        }
        named = AppendText(name, kPathCapacity, lowered + common) && named;
        named = AppendText(name, kPathCapacity, file) && named;
    } else {
        named = CopyText(name, kPathCapacity, fullPath);
    }
    // A name taken from a cut fullPath is not whole either, even when its own copy fitted.
    if (nameWhole != nullptr)
        *nameWhole = named && whole;
    return whole;
}

bool IsFullPath(const char* name) {
    if (name == nullptr || name[0] == '\0' || name[1] == '\0')
        return false;
    return name[0] == '\\' || name[1] == ':';
}

namespace {

bool IsReservedDeviceName(const char* part, size_t len) {
    // The device is named by the part up to its first dot, trailing blanks ignored.
    size_t base = 0;
    while (base < len && part[base] != '.')
        ++base;
    // "con .txt" stops at the dot with base 4, and the blank brings it down to 3, which matches
    // CON.
    while (base > 0 && part[base - 1] == ' ')
        --base;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$",
                                           "CLOCK$"};
    for (const char* device : kDevices) {
        // Equal lengths are required first, so "CONSOLE" is not taken for CON.
        if (base == std::strlen(device) && EqualsNoCaseN(part, device, base))
            return true;
    }
    if (base == 4 && (EqualsNoCaseN(part, "COM", 3) || EqualsNoCaseN(part, "LPT", 3))) {
        // The digits 1 to 9, and the superscript one, two and three of the ANSI code page.
        unsigned char digit = static_cast<unsigned char>(part[3]);
        return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}

bool IsSafePart(const char* part, size_t len) {
    if (len == 0)
        return false;
    bool onlyDotsAndBlanks = true;
    for (size_t i = 0; i < len; ++i) {
        if (part[i] != '.' && part[i] != ' ')
            onlyDotsAndBlanks = false;
    }
    return !onlyDotsAndBlanks && !IsReservedDeviceName(part, len);
}

} // namespace

bool IsSafeRelativeName(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strchr(name, ':') != nullptr)
        return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        // The terminator closes a part as a slash does, so the last part is checked before the
        // name is accepted. "a\" ends in an empty part and is refused.
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (!IsSafePart(part, static_cast<size_t>(p - part)))
                return false;
            if (*p == '\0')
                return true;
            part = p + 1;
        }
    }
}

bool PlaceInFolder(const char* dir, const char* name, const char* dest, char* out) {
    if (dir == nullptr)
        dir = "";
    if (name == nullptr)
        name = "";
    size_t destLength = dest ? std::strlen(dest) : 0;
    if (dest != nullptr && destLength >= 2 && IsFullPath(dest))
        return CopyText(out, kPathCapacity, dest);
    // Stays null when dest is given but is no full path while name is one; that pair is refused
    // below.
    const char* part = nullptr;
    if (dest == nullptr || destLength == 0)
        part = name;
    else if (!IsFullPath(name))
        part = dest;
    // Whatever is placed under dir must stay a plain file inside it.
    if (part == nullptr || !IsSafeRelativeName(part))
        return false;
    size_t dirLength = std::strlen(dir);
    bool fits = CopyText(out, kPathCapacity, dir);
    if (fits && dirLength > 0 && dir[dirLength - 1] != '\\')
        fits = AppendText(out, kPathCapacity, "\\");
    return fits && AppendText(out, kPathCapacity, part);
}

} // namespace ozf
