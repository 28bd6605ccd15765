// Files and folders for tests that run on a real (Wine) file system. Each test folder is made
// fresh under the temporary folder (below C:\ when that path holds a '-', which the receiver's
// command line would read as a new switch) and removed with everything in it when it goes.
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
// The lines of text that are not empty, without their CR LF or LF.
std::vector<std::string> NonEmptyLines(const std::string& text);
// Deterministic bytes: a mix of compressible runs and noise.
std::vector<unsigned char> MixedBytes(size_t size, unsigned seed);
// Removes a folder and everything in it.
void RemoveTree(const std::string& path);

// One entry of a folder.
struct FolderEntry {
    std::string name;
    bool isFolder;
};
// The entries of folder, "." and ".." left out, in the order the file system lists them; none
// when the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& folder);
// The names of folder's entries, sorted.
std::vector<std::string> SortedNames(const std::string& folder);
FILETIME MakeFileTime(unsigned long long value);
FILETIME LastWriteTime(const std::string& path);
bool SetLastWriteTime(const std::string& path, FILETIME t);

// Points the process's temporary folder (TMP and TEMP) at a folder of its own while it lives,
// so that a test can see every temporary file the library makes.
class PrivateTemp {
public:
    PrivateTemp();
    ~PrivateTemp();
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;

    const std::string& Path() const { return m_dir.Path(); }
    // Names of the files left in the folder.
    std::vector<std::string> Files() const;
    // Names of the files and folders (these ending in a backslash) left in the folder.
    std::vector<std::string> Entries() const;

private:
    TestDir m_dir;
    std::string m_savedTmp, m_savedTemp;
};

// The bytes zlib's gzip file writer makes for data (mode "wb"), with the header's
// operating-system byte set to 0x0b.
std::vector<unsigned char> GzipFileBytes(const std::vector<unsigned char>& data);
