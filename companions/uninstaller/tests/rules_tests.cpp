/*
 * Checks the rules that decide what may be removed or run. They work on text: the tests build a
 * ProductScope with MakeProductScope and ask about paths, commands and registry keys that need not
 * exist. File and folder rules rest on prefix checks that respect level boundaries, and the plan
 * tests show the same limits applied to whole logs. Most tests walk a table, where a new rule is
 * best given both a case that passes and a near miss that does not.
 */
#include "RemovalRules.h"

#include <gtest/gtest.h>

namespace {

// The two expectations differ only where the path is the folder itself: IsInsideFolder says no and
// IsFolderOrInside says yes.
struct FolderCase {
    const char* path;
    const char* folder;
    bool inside;
    bool folderOrInside;
};

// The root row needs its own treatment, because "C:\" already ends in a backslash and the path has
// no second one to serve as the boundary.
const FolderCase kFolderCases[] = {
    {"C:\\Orv\\Trazzle\\a.dll", "C:\\Orv\\Trazzle", true, true},
    {"c:\\orv\\TRAZZLE\\A.DLL", "C:\\Orv\\Trazzle", true, true},  // case does not matter
    {"C:\\Orv\\Trazzle", "C:\\Orv\\Trazzle", false, true},        // the folder itself
    {"C:\\Orv\\Trazzle\\", "C:\\Orv\\Trazzle", false, false},     // not normalised: refused
    {"C:\\Orv\\TrazzleX\\a.dll", "C:\\Orv\\Trazzle", false, false}, // prefix, no boundary
    {"C:\\Orv\\Trazzl", "C:\\Orv\\Trazzle", false, false},
    {"C:\\Orv", "C:\\Orv\\Trazzle", false, false},
    {"D:\\Orv\\Trazzle\\a.dll", "C:\\Orv\\Trazzle", false, false},
    {"C:\\a.txt", "C:\\", true, true},                            // a root folder
    {"C:\\Orv\\Trazzle\\a.dll", "", false, false},                // no folder: nothing inside
};

TEST(RemovalRules, FolderPrefixesAtABackslash) {
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(IsInsideFolder(c.path, c.folder), c.inside);
        EXPECT_EQ(IsFolderOrInside(c.path, c.folder), c.folderOrInside);
    }
}

// The empty text in the middle is there on purpose, as a folder that is not known. If it were
// kept, the scope would hold three folders instead of two.
ProductScope TestScope() {
    return MakeProductScope("Trazzle", "Zendrel", "Trazzle for Gorvath",
                            {"C:\\Program Files\\Orv\\Trazzle", "", "C:\\Games\\Gorvath\\Orv"});
}

struct PathCase {
    const char* path;
    bool file;
    bool folder;
};

// The rules see only text and cannot tell a file from a folder, so a path below a product folder
// passes both. The level directly above passes as a folder only: "C:\Program Files\Orv" may go,
// whereas "C:\Program Files" is one level too far.
const PathCase kPathCases[] = {
    {"C:\\Program Files\\Orv\\Trazzle\\Orvfftp.dll", true, true},
    {"C:\\Games\\Gorvath\\Orv\\Zendrel.exe", true, true},
    {"C:\\Program Files\\Orv\\Trazzle", false, true},  // the product folder: a folder only
    {"C:\\Program Files\\Orv", false, true},           // a level above it, removed when empty
    {"C:\\Games\\Gorvath", false, true},
    {"C:\\Program Files", false, false},               // two levels above: never the log's to remove
    {"C:\\", false, false},                            // never a root
    {"C:", false, false},
    {"C:\\Windows\\system32\\kernel32.dll", false, false},
    {"C:\\Windows", false, false},
    {"C:\\Games\\Gorvath\\skins\\red.bmp", false, false}, // the game's, not the receiver's
    {"C:\\Program Files\\Orv\\Other", false, false},      // a sibling of the product folder
};

TEST(RemovalRules, FilesAndFoldersOfTheProduct) {
    const ProductScope scope = TestScope();
    ASSERT_EQ(scope.folders.size(), 2u); // the empty folder is left out
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MayRemoveFile(scope, c.path), c.file);
        EXPECT_EQ(MayRemoveFolder(scope, c.path), c.folder);
    }
}

TEST(RemovalRules, ADriveIsNeverAProductFolder) {
    const ProductScope scope = MakeProductScope("Trazzle", "Zendrel", "Trazzle for Gorvath",
                                                {"D:\\", "C:\\Games\\Gorvath\\Orv"});
    // As a product folder "D:\" would put the whole drive inside the scope, since a path on a root
    // counts as inside it. It is dropped when the scope is made, and the valid folder beside it
    // stays.
    ASSERT_EQ(scope.folders, std::vector<std::string>{"C:\\Games\\Gorvath\\Orv"});
    EXPECT_FALSE(MayRemoveFile(scope, "D:\\boot.ini"));
    EXPECT_FALSE(MayRemoveFolder(scope, "D:\\Data"));
}

struct CommandCase {
    const char* program;
    const char* arguments;
    bool runs;
};

// To run, a command must meet three conditions together: a known program name, a place inside the
// folders, and "-unregister" as the entire argument text. Case is ignored in both the name and the
// argument.
const CommandCase kCommandCases[] = {
    {"C:\\Games\\Gorvath\\Orv\\Zendrel.exe", "-unregister", true},
    {"C:\\Program Files\\Orv\\Trazzle\\OrvDL.exe", "-UNREGISTER", true},
    {"C:\\Program Files\\Orv\\Trazzle\\orvdl.EXE", "-unregister", true},
    {"C:\\Program Files\\Orv\\Trazzle\\OrvDL.exe", "-register", false},
    {"C:\\Program Files\\Orv\\Trazzle\\OrvDL.exe", "-unregister & del x", false},
    {"C:\\Program Files\\Orv\\Trazzle\\OrvDL.exe", "", false},
    {"C:\\Program Files\\Orv\\Trazzle\\cmd.exe", "-unregister", false},
    {"C:\\Program Files\\Orv\\Trazzle\\OrvDL.bat", "-unregister", false},
    {"C:\\Program Files\\Orv\\Trazzle\\OrvDL.exe.bat", "-unregister", false},
    {"C:\\Windows\\OrvDL.exe", "-unregister", false}, // outside the folders
};

TEST(RemovalRules, OnlyTheInstallersUninstallCommandsRun) {
    const ProductScope scope = TestScope();
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        EXPECT_EQ(MayCarryOutCommand(scope, c.program, c.arguments), c.runs);
    }
}

// A known program with other arguments is refused and not started like a foreign tool, even though
// it lies in the product folder. For other programs the arguments play no part; the folder decides
// between Start and NotRun.
TEST(RemovalRules, CommandsAreHandledByWhereTheirProgramLies) {
    const ProductScope scope = TestScope();
    const struct {
        const char* program;
        const char* arguments;
        CommandHandling handling;
    } cases[] = {
        {"C:\\Games\\Gorvath\\Orv\\Zendrel.exe", "-unregister",
         CommandHandling::RemoveRegistrations},
        {"C:\\Program Files\\Orv\\Trazzle\\OrvDL.exe", "-unregister",
         CommandHandling::RemoveRegistrations},
        {"C:\\Program Files\\Orv\\Trazzle\\OrvDL.exe", "-remove", CommandHandling::Refused},
        {"C:\\Games\\Gorvath\\Orv\\zendrel.EXE", "", CommandHandling::Refused},
        {"C:\\Program Files\\Orv\\Trazzle\\Tool.exe", "-remove", CommandHandling::Start},
        {"C:\\Program Files\\Orv\\Trazzle\\sub\\Tool.exe", "", CommandHandling::Start},
        {"C:\\Games\\Gorvath\\Orv\\Tool.exe", "-remove", CommandHandling::NotRun},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        EXPECT_EQ(CommandHandlingOf(scope, c.program, c.arguments), c.handling);
    }
    // A receiver folder inside the product folder stays the receiver's.
    const ProductScope nested = MakeProductScope(
        "Trazzle", "Zendrel", "Trazzle for Gorvath",
        {"C:\\Program Files\\Orv\\Trazzle", "C:\\Program Files\\Orv\\Trazzle\\Game"});
    // This program lies inside both folders. If the product folder were looked at first, the
    // answer would be Start, so the receiver folder has to take precedence.
    EXPECT_EQ(CommandHandlingOf(nested, "C:\\Program Files\\Orv\\Trazzle\\Game\\Tool.exe", ""),
              CommandHandling::NotRun);
    EXPECT_EQ(CommandHandlingOf(nested, "C:\\Program Files\\Orv\\Trazzle\\Tool.exe", ""),
              CommandHandling::Start);
}

// Empty text and a lone backslash count as roots, so a missing path is treated like a drive. "C:a"
// is not a root: it names an entry relative to the current folder of drive C.
TEST(RemovalRules, RootPaths) {
    for (const char* root : {"C:", "C:\\", "\\\\server\\share", "\\\\server\\share\\", "\\", ""})
        EXPECT_TRUE(IsRootPath(root)) << root;
    for (const char* path : {"C:\\a", "\\\\server\\share\\a", "C:a"})
        EXPECT_FALSE(IsRootPath(path)) << path;
}

// One text is tested both ways: key_ is the answer expected from MayRemoveKey for the full text,
// value the one from MayRemoveValue, which takes the last level as a value name.
struct KeyCase {
    const char* key;
    bool key_;
    bool value; // the same text read as "key\value"
};

// "Software\Quenlar\Setup\Trazzle" passes as a key but not as a value, because read that way it is
// the value "Trazzle" in the shared key "Software\Quenlar\Setup". The shared levels may go as
// keys, but values in them are not the product's. The last rows keep out malformed text: "..", an
// empty level, a leading or trailing backslash and a control character.
const KeyCase kKeyCases[] = {
    {"Software\\Quenlar\\Setup\\Trazzle", true, false},
    {"SOFTWARE\\quenlar\\setup\\zendrel", true, false},
    {"Software\\Quenlar\\Setup\\Trazzle\\Directory", true, true},
    {"Software\\Quenlar\\Setup\\Zendrel\\Full Name", true, true},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle", true, false},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle\\UninstallString", true,
     true},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle for Gorvath\\DisplayName",
     true, true},
    {"Software\\Quenlar\\Setup", true, false}, // levels above the setup keys
    {"Software\\Quenlar", true, false},
    {"Software", false, false},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", false, false},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other", false, false},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Trazzle", false, false},
    {"Software\\Quenlar\\Setup\\TrazzleX", false, false},
    {"Software\\Quenlar\\Setup\\Other\\Directory", false, false},
    {"Software\\Quenlar\\Setup\\Trazzle\\..\\..\\..\\Microsoft", false, false},
    {"Software\\Quenlar\\Setup\\Trazzle\\\\x", false, false},
    {"\\Software\\Quenlar\\Setup\\Trazzle", false, false},
    {"Software\\Quenlar\\Setup\\Trazzle\\", false, false},
    {"Software\\Quenlar\\Setup\\Tra\tzzle\\x", false, false},
};

TEST(RemovalRules, KeysAndValuesOfTheProduct) {
    const ProductScope scope = TestScope();
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(MayRemoveKey(scope, c.key), c.key_);
        EXPECT_EQ(MayRemoveValue(scope, c.key), c.value);
    }
}

// The split falls at the last backslash, so a value name cannot contain one itself, while blanks
// are kept. It fails when there is no backslash or when either side of it would be empty.
TEST(RemovalRules, SplitValueItem) {
    std::string key = "unchanged", name;
    EXPECT_TRUE(SplitValueItem("A\\B\\Full Name", &key, &name));
    EXPECT_EQ(key, "A\\B");
    EXPECT_EQ(name, "Full Name");
    for (const char* bad : {"NoSlash", "\\Name", "Key\\"})
        EXPECT_FALSE(SplitValueItem(bad, &key, &name)) << bad;
}

// Counts levels that are not empty, so "C:\" has the same depth as "C:". The drive counts as a
// level, which makes "C:\A\B" 3 deep.
TEST(RemovalRules, PathDepth) {
    EXPECT_EQ(PathDepth(""), 0u);
    EXPECT_EQ(PathDepth("C:"), 1u);
    EXPECT_EQ(PathDepth("C:\\"), 1u);
    EXPECT_EQ(PathDepth("C:\\A\\B"), 3u);
    EXPECT_EQ(PathDepth("Software\\Quenlar"), 2u);
}

} // namespace
