// Paths for tests that start programs under Wine: build paths handed in by the build, and test
// folders whose paths hold no '-' (the receiver's command line reads a '-' as a new switch).
#pragma once

#include <string>

// The Windows path of a build path: a Linux path "/x/y" is "Z:\x\y" under Wine; anything else
// comes back with its slashes turned into backslashes.
std::string BuildPath(const char* path);

// A fresh folder below the temporary folder (or below C:\ when the temporary folder's path holds
// a '-'), removed with everything in it when the object goes.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // Without a trailing backslash.
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};
