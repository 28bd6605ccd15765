/*
 * Builds section names and paths in buffers of the caller, and walks a path from its first level
 * to the whole.
 */
#include "LogEntries.h"

#include "BoundedText.h"

#include <cstring>

bool FormatSectionName(const char* prefix, const char* word, char* section, size_t cap) {
    // The steps are joined with &= and not &&, so each append still runs after a cut and the
    // result remembers it.
    bool whole = CopyText(section, cap, prefix);
    whole &= AppendText(section, cap, " ");
    whole &= AppendText(section, cap, word);
    return whole;
}

bool JoinPath(const char* folder, const char* name, char* path, size_t cap) {
    bool whole = CopyText(path, cap, folder);
    whole &= AppendText(path, cap, "\\");
    whole &= AppendText(path, cap, name);
    return whole;
}

void NextPathPrefix(const char* path, char* prefix, size_t cap, const char** cursor) {
    // Starts one past the last backslash, or the same one would be found again. In C:\A\B a cursor
    // at index 2 searches from 3, finds index 4 and gives C:\A.
    const char* from = *cursor ? *cursor + 1 : path;
    const char* backslash = std::strchr(from, '\\');
    ClearText(prefix, cap);
    // Cut only into a buffer smaller than path: the callers' buffers hold any path.
    if (backslash != nullptr) {
        (void)AppendTextN(prefix, cap, path, static_cast<size_t>(backslash - path));
        *cursor = backslash;
    } else {
        (void)AppendText(prefix, cap, path);
        *cursor = nullptr;
    }
}

void RemoveTrailingBackslash(char* text) {
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\\')
        text[length - 1] = '\0';
}
