// Stands in for a program that the install log's commands name (the downloader, or a replaced
// Zendrel): it appends its file name, its command line and whether the transfer library next to
// it is still there to the file that TRAZZLE_UNINSTALL_RECORD names, so that a test sees whether
// the installer or the uninstaller started it.
#include <windows.h>

#include <cstdio>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    char record[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("TRAZZLE_UNINSTALL_RECORD", record, sizeof record);
    if (length == 0 || length >= sizeof record)
        return 3;
    char self[MAX_PATH];
    const DWORD selfLength = GetModuleFileNameA(nullptr, self, sizeof self);
    if (selfLength == 0 || selfLength >= sizeof self)
        return 3;
    char library[MAX_PATH + 16];
    std::snprintf(library, sizeof library, "%s", self);
    if (char* slash = std::strrchr(library, '\\'))
        std::snprintf(slash + 1, sizeof library - static_cast<size_t>(slash + 1 - library),
                      "Orvfftp.dll");
    const bool libraryThere = GetFileAttributesA(library) != INVALID_FILE_ATTRIBUTES;
    const char* name = std::strrchr(self, '\\');
    FILE* out = std::fopen(record, "ab");
    if (out == nullptr)
        return 3;
    std::fprintf(out, "%s %s library=%s\n", name ? name + 1 : self, commandLine,
                 libraryThere ? "there" : "gone");
    std::fclose(out);
    return 0;
}
