#include "TestPaths.h"

#include "TestFiles.h"

#include <windows.h>

#include <cstdio>

std::string BuildPath(const char* path) {
    std::string windows = path[0] == '/' ? std::string("Z:") + path : std::string(path);
    for (char& c : windows) {
        if (c == '/')
            c = '\\';
    }
    return windows;
}

TestFolder::TestFolder() {
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(sizeof temp, temp);
    std::string base = length > 0 && length < sizeof temp ? std::string(temp, length) : "C:\\";
    if (base.find('-') != std::string::npos)
        base = "C:\\";
    static unsigned counter = 0;
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%szendrel_test_%lu_%u", base.c_str(),
                      GetCurrentProcessId(), ++counter);
        m_path = name;
        // A folder that cannot be made shows in the tests that use it.
        if (CreateDirectoryA(name, nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
            return;
    }
}

TestFolder::~TestFolder() {
    RemoveTree(m_path);
}
