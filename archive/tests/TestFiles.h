// Files and folders for tests that run on a real (Wine) file system. Each test folder is made
// fresh under the temporary folder and removed with everything in it when the object goes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TestDir {
public:
    TestDir();
    ~TestDir();
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    // The folder, without a trailing backslash.
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool WriteText(const std::string& path, const std::string& text);
std::vector<unsigned char> ReadBytes(const std::string& path);
bool FileExists(const std::string& path);
// Deterministic bytes: a mix of compressible runs and noise.
std::vector<unsigned char> MixedBytes(size_t size, unsigned seed);
// Removes a folder and everything in it.
void RemoveTree(const std::string& path);
FILETIME MakeFileTime(unsigned long long value);
FILETIME LastWriteTime(const std::string& path);
bool SetLastWriteTime(const std::string& path, FILETIME t);
