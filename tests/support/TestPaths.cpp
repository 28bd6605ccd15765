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

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

TestFolder::TestFolder() {
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(sizeof temp, temp);
    std::string base = length > 0 && length < sizeof temp ? std::string(temp, length) : "C:\\";
    if (base.find('-') != std::string::npos)
        base = "C:\\";
    static unsigned counter = 0;
    for (;;) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%szendrel_test_%lu_%u", base.c_str(),
                      GetCurrentProcessId(), ++counter);
        if (CreateDirectoryA(name, nullptr)) {
            m_path = name;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            m_path = base + "zendrel_test_unusable";
            return;
        }
    }
}

TestFolder::~TestFolder() {
    RemoveTree(m_path);
}
