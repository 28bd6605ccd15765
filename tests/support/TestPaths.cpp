#include "TestPaths.h"

std::string BuildPath(const char* path) {
    std::string windows = path[0] == '/' ? std::string("Z:") + path : std::string(path);
    for (char& c : windows) {
        if (c == '/')
            c = '\\';
    }
    return windows;
}
