/*
 * Builds a library's full path in a folder and loads the library from such a path.
 */
#include "TransferLibraryFile.h"

#include "BoundedText.h"

bool TransferLibraryPathIn(const char* folder, const char* fileName, char* path, size_t cap) {
    if (folder != nullptr && folder[0] != '\0' && CopyText(path, cap, folder) &&
        AppendText(path, cap, "\\") && AppendText(path, cap, fileName))
        return true;
    // A failed append may leave a partial path, which must not be passed to a loader.
    ClearText(path, cap);
    return false;
}

HMODULE LoadTransferLibraryFile(const char* path) {
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
