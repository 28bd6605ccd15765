#include "TestPaths.h"

#include "TestFiles.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

std::string BuildPath(const char* path) {
    std::string windows = path[0] == '/' ? std::string("Z:") + path : std::string(path);
    for (char& c : windows) {
        if (c == '/')
            c = '\\';
    }
    return windows;
}

std::string ExchangeServiceAddress() {
    const char* file = std::getenv("TRAZZLE_SERVICE_URL_FILE");
    if (file == nullptr)
        return std::string();
    std::vector<unsigned char> bytes = ReadBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

std::string UniqueName(const std::string& stem) {
    static unsigned counter = 0;
    return stem + std::to_string(GetTickCount()) + "x" + std::to_string(GetCurrentProcessId()) +
           "x" + std::to_string(++counter);
}
