// Path splitting, default stored names and the names that may be placed inside a folder.
#include "OzfNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// path and current go into SplitPath; folder and file are what must come out, the folder with its
// closing backslash.
struct SplitCase {
    const char* path;
    const char* current;
    const char* folder;
    const char* file;
};

TEST(SplitPath, Table) {
    const SplitCase cases[] = {
        {"\\dir\\a.ozf", "D:\\work", "D:\\dir\\", "a.ozf"},
        {"\\dir\\a.ozf", "d:\\work", "D:\\dir\\", "a.ozf"},
        {"C:\\Data\\My.ozf", "D:\\work", "C:\\Data\\", "My.ozf"},
        {"a.ozf", "D:\\work", "D:\\work\\", "a.ozf"},
        {"a.ozf", "C:\\", "C:\\", "a.ozf"},
        {"sub\\a.ozf", "D:\\work", "D:\\work\\sub\\", "a.ozf"},
        {"D:a.ozf", "D:\\work", "D:\\work\\", "a.ozf"},
        {"C:a.ozf", "D:\\work", "C:\\", "a.ozf"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        char folder[ozf::kPathCapacity];
        char file[ozf::kPathCapacity];
        ozf::SplitPath(c.path, c.current, folder, file);
        EXPECT_STREQ(folder, c.folder);
        EXPECT_STREQ(file, c.file);
    }
}

TEST(SplitPath, PathsThatDoNotFitAreCutAndReported) {
    char folder[ozf::kPathCapacity];
    char file[ozf::kPathCapacity];
    // The folder part has 304 characters: it is cut to the buffer less its terminator, while the
    // short file name still comes out whole.
    std::string longPath = "C:\\" + std::string(300, 'x') + "\\f.txt";
    EXPECT_FALSE(ozf::SplitPath(longPath.c_str(), "C:\\", folder, file));
    EXPECT_EQ(std::string(folder).size(), ozf::kPathCapacity - 1);
    EXPECT_STREQ(file, "f.txt");

    // The current folder and a relative path that are only too long together.
    std::string current = "C:\\" + std::string(254, 'x');
    // The current folder's 257 characters fit, but a backslash and "sub\" bring the folder to 262.
    EXPECT_FALSE(ozf::SplitPath("sub\\f.txt", current.c_str(), folder, file));

    // 3 + 240 + 1 + 15 makes 259 characters; a path of this length must come back as two parts
    // that join to the same text.
    std::string fits = "C:\\" + std::string(240, 'x') + "\\" + std::string(15, 'f');
    ASSERT_EQ(fits.size(), 259u);
    EXPECT_TRUE(ozf::SplitPath(fits.c_str(), "C:\\", folder, file));
    EXPECT_EQ(std::string(folder) + file, fits);
}

struct NameCase {
    const char* archiveFolder;
    const char* folder;
    const char* file;
    const char* name;
};

TEST(DefaultMemberName, Table) {
    const NameCase cases[] = {
        {"c:\\data\\", "C:\\Data\\", "Logo.bmp", "Logo.bmp"},
        {"c:\\data\\", "C:\\Data\\Sub\\", "Logo.bmp", "Sub\\Logo.bmp"},
        {"c:\\data\\", "C:\\Other\\", "Logo.bmp", "..\\other\\Logo.bmp"},
        {"c:\\data\\", "C:\\", "Logo.bmp", "..\\Logo.bmp"},
        {"c:\\data\\", "D:\\Data\\", "Logo.bmp", "D:\\Data\\Logo.bmp"},
        {"c:\\data\\arc\\", "C:\\Data\\Sub\\", "Logo.bmp", "..\\sub\\Logo.bmp"},
        {"c:\\data\\arc\\deep\\", "C:\\Other\\X\\", "a.txt", "..\\..\\..\\other\\x\\a.txt"},
        {"c:\\dat\\", "C:\\Data\\", "a.txt", "..\\data\\a.txt"},
        {"", "C:\\Data\\", "Logo.bmp", "C:\\Data\\Logo.bmp"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.archiveFolder) + " | " + c.folder + c.file);
        char name[ozf::kPathCapacity];
        char full[ozf::kPathCapacity];
        ozf::DefaultMemberName(c.folder, c.file, c.archiveFolder, name, full);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(std::string(full), std::string(c.folder) + c.file);
    }
}

TEST(DefaultMemberName, SaysWhenTheNameWouldBeCut) {
    std::string deep = "c:\\";
    for (int i = 0; i < 80; ++i)
        deep += "a\\";
    // 80 levels up ("..\\" each) and "other\\" leave 13 characters for the file's name.
    const struct {
        std::string archiveFolder;
        std::string file;
        bool nameWhole;
    } cases[] = {
        {"c:\\data\\", std::string(200, 'f'), true},
        {deep, std::string(13, 'f'), true},
        {deep, std::string(14, 'f'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.size());
        char name[ozf::kPathCapacity];
        char full[ozf::kPathCapacity];
        // Starts as the opposite of the expected value, so the check below fails if the call
        // leaves it unwritten.
        bool nameWhole = !c.nameWhole;
        // The call returns true even when the name is cut: in the last row, at 240 + 6 + 14 = 260
        // characters, only nameWhole tells.
        EXPECT_TRUE(ozf::DefaultMemberName("C:\\Other\\", c.file.c_str(), c.archiveFolder.c_str(),
                                           name, full, &nameWhole));
        EXPECT_EQ(nameWhole, c.nameWhole);
    }
}

TEST(IsSafeRelativeName, RefusesNamesThatLeaveTheFolder) {
    // One bad part anywhere refuses the whole name. Windows reserves device names with an
    // extension too, even after a space (CON .txt), and reads 0xB9, 0xB2 and 0xB3, superscript
    // digits in the Western code page, as port numbers after COM and LPT. A colon would name a
    // drive or an alternate data stream.
    const char* refused[] = {
        "",
        "..\\a.dll",
        "a\\..\\..\\b",
        "..",
        ".",
        "...",
        ".. ",
        " .",
        "a\\...\\b",
        "C:\\a.dll",
        "C:a.dll",
        "a.txt:stream",
        "\\a.dll",
        "/a.dll",
        "../a.dll",
        "a/../../b",
        "\\\\?\\C:\\x",
        "\\\\.\\pipe\\x",
        "\\\\server\\share\\x",
        "a\\\\b",
        "a\\",
        "a/",
        "CON",
        "con.txt",
        "sub\\Nul",
        "PRN.dat",
        "aux",
        "COM1",
        "com9.log",
        "LPT1",
        "lpt3.txt",
        "CON .txt",
        "sub\\con\\x.txt",
        "COM\xB9",
        "com\xB2.txt",
        "LPT\xB3",
        "sub\\lpt\xB9.dat",
        "CONIN$",
        "conout$.txt",
        "CLOCK$",
        "Clock$ .dat",
        "sub\\CONIN$\\a.txt",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ozf::IsSafeRelativeName(name));
    }
}

TEST(IsSafeRelativeName, AcceptsPlainNames) {
    // Near misses of the refused names: dots beside other characters, COM0 and COM10, which are
    // not reserved ports, and 0xB4, which is no superscript digit.
    const char* accepted[] = {
        "a.txt",          "sub\\a.bmp",        "sub/a.bmp", "..a",   "a..", "a..b",
        ".hidden",        "CONSOLE.txt",       "COM0",      "COM10", "LPT", "a b.txt",
        "x\\y\\z\\w.dat", "console\\con1.txt", "COM\xB4", "CONIN", "CONIN$$", "CLOCK",
        "$CON",
    };
    for (const char* name : accepted) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ozf::IsSafeRelativeName(name));
    }
}

TEST(IsFullPath, Table) {
    // "C:a" counts although it has no root, while a lone backslash does not: something must follow
    // it.
    EXPECT_TRUE(ozf::IsFullPath("C:\\a"));
    EXPECT_TRUE(ozf::IsFullPath("C:a"));
    EXPECT_TRUE(ozf::IsFullPath("\\a"));
    EXPECT_FALSE(ozf::IsFullPath("\\"));
    EXPECT_FALSE(ozf::IsFullPath("a\\b"));
    EXPECT_FALSE(ozf::IsFullPath(""));
}

} // namespace
