// A stand-in for a program registered with the downloader: it writes the command line it was
// started with into "commandline.txt" beside itself (whole, through a rename) and ends, with the
// exit code its last argument "-e<code>" names (0 without one).
#include "Win32Owners.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char folder[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, folder, sizeof folder);
    char* slash = n > 0 && n < sizeof folder ? std::strrchr(folder, '\\') : nullptr;
    if (slash == nullptr)
        return 1;
    slash[1] = '\0';
    char temporary[MAX_PATH];
    char record[MAX_PATH];
    if (std::strlen(folder) + sizeof "commandline.txt" > sizeof record)
        return 1;
    std::strcpy(temporary, folder);
    std::strcat(temporary, "commandline.tmp");
    std::strcpy(record, folder);
    std::strcat(record, "commandline.txt");
    const char* line = GetCommandLineA();
    FileHandle file(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(file.Get(), line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    file.Close(); // before the rename
    if (!ok || !MoveFileExA(temporary, record, MOVEFILE_REPLACE_EXISTING))
        return 1;
    const char* code = std::strstr(line, " -e");
    return code != nullptr ? std::atoi(code + 3) : 0;
}
