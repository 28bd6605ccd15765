// Paths for tests that start programs under Wine: build paths handed in by the build.
#pragma once

#include <string>

// The Windows path of a build path: a Linux path "/x/y" is "Z:\x\y" under Wine; anything else
// comes back with its slashes turned into backslashes.
std::string BuildPath(const char* path);
