/*
 * Checks on real files in a test folder that NormalisePath turns different spellings of a path
 * into one form. The results also go to IsInsideFolder, which relies on getting normalised text.
 * The product folder has to exist before its short name can be asked for.
 */
#include "BoundedText.h"
#include "RemovalRules.h"
#include "TestFiles.h"
#include "Uninstaller.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// GetShortPathNameA returns 0 on failure and the needed size when the buffer is too small; both
// cases give back the path unchanged. The caller's ASSERT_NE then stops the test, for instance on
// a volume without short names.
std::string ShortName(const std::string& path) {
    char shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    return length > 0 && length < sizeof shortPath ? std::string(shortPath, length) : path;
}

TEST(NormalisePath, GivesOneFormForEverySpellingOfAPath) {
    TestDir dir;
    const std::string product = dir / "Product Folder With A Long Name";
    ASSERT_TRUE(CreateDirectoryA(product.c_str(), nullptr));
    ASSERT_TRUE(WriteText(product + "\\Library File.dll", "x"));
    const std::string normal = NormalisePath(product);
    ASSERT_FALSE(normal.empty());
    const std::string shortProduct = ShortName(product);
    ASSERT_NE(shortProduct, product); // the system gives the long name a short one

    // No folder "sub" is created, so the ".." has to be resolved without it.
    std::string slashed = product + "/sub/../Library File.dll";
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    // The 300 letters of the overlong case alone exceed MAX_PATH, which is 260; the result is
    // empty and not a cut path.
    const struct {
        const char* label;
        std::string path;
        std::string expected;
    } cases[] = {
        {"plain", product + "\\Library File.dll", normal + "\\Library File.dll"},
        {"trailing backslash", product + "\\", normal},
        {"dot levels", product + "\\.\\x\\..\\Library File.dll", normal + "\\Library File.dll"},
        {"forward slashes", slashed, normal + "\\Library File.dll"},
        {"short folder name", shortProduct + "\\Library File.dll", normal + "\\Library File.dll"},
        {"short name, file not there", shortProduct + "\\Gone.dll", normal + "\\Gone.dll"},
        {"climbing out", product + "\\..\\..\\Other.txt", NormalisePath(dir / "..\\Other.txt")},
        {"empty", "", ""},
        {"overlong", product + "\\" + std::string(300, 'a'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(EqualsNoCase(NormalisePath(c.path).c_str(), c.expected.c_str()))
            << NormalisePath(c.path) << " / " << c.expected;
    }
    // What climbs out of the folder is outside it, whatever the spelling.
    EXPECT_FALSE(IsInsideFolder(NormalisePath(product + "\\..\\Other.txt"), normal));
    EXPECT_TRUE(IsInsideFolder(NormalisePath(shortProduct + "\\Library File.dll"), normal));
}

TEST(NormalisePath, DevicePathsStayOutsideEveryFolder) {
    TestDir dir;
    const std::string normal = NormalisePath(dir.Path());
    // CON is a reserved device name. It is wrapped in std::string because the braced list needs a
    // single element type.
    for (const std::string& path : {"\\\\?\\" + dir.Path() + "\\a.txt", std::string("CON"),
                                    "\\\\.\\" + dir.Path() + "\\a.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(IsInsideFolder(NormalisePath(path), normal)) << NormalisePath(path);
    }
}

} // namespace
