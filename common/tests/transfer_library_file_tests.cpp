/*
 * Checks how a folder and a file name are joined into the path of the transfer library, and that
 * loading without a path gives null.
 */
#include "TransferLibraryFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
    const char* name;
    const char* folder;
    // The room the call is told it has, terminator included: 16 characters need 17. The real
    // buffer stays at 260.
    size_t cap;
    const char* path; // null: refused, with an empty path
};

const PathCase kPaths[] = {
    {"folder and file", "D:\\Trazzle", 260, "D:\\Trazzle\\Orvfftp.dll"},
    {"a trailing backslash is kept", "D:\\Trazzle\\", 260, "D:\\Trazzle\\\\Orvfftp.dll"},
    {"a drive", "C:", 260, "C:\\Orvfftp.dll"},
    {"no folder is no path from the drive's root", "", 260, nullptr},
    {"null folder", nullptr, 260, nullptr},
    // "D:\T" and "\Orvfftp.dll" are 16 characters.
    {"exactly fits", "D:\\T", 17, "D:\\T\\Orvfftp.dll"},
    {"one character short", "D:\\T", 16, nullptr},
};

TEST(TransferLibraryFile, PathIsFolderBackslashAndFile) {
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.name);
        char path[260];
        // A refused row expects empty text, so the buffer must not be empty beforehand; otherwise
        // a call that wrote nothing would pass.
        path[0] = 'x';
        EXPECT_EQ(TransferLibraryPathIn(c.folder, "Orvfftp.dll", path, c.cap), c.path != nullptr);
        EXPECT_EQ(std::string(path), c.path != nullptr ? c.path : "");
    }
}

TEST(TransferLibraryFile, NoPathLoadsNothing) {
    EXPECT_EQ(LoadTransferLibraryFile(""), nullptr);
    EXPECT_EQ(LoadTransferLibraryFile(nullptr), nullptr);
}

} // namespace
