#include "FileKinds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LookupCase {
    const char* dataType;
    const FileKind* kind; // null: no kind
};

constexpr FileKind kSkin = FileKind::Skin;
constexpr FileKind kFace = FileKind::Face;
constexpr FileKind kLogo = FileKind::Logo;
constexpr FileKind kVehicle = FileKind::Vehicle;

const LookupCase kLookups[] = {
    {"Gorvath_skinfile", &kSkin},
    {"GORVATH_SKINFILE", &kSkin},
    {"gorvath_SkinFile", &kSkin},
    {"Gorvath_facefile", &kFace},
    {"GORVATH_LOGOFILE", &kLogo},
    {"gorvath_vehfile", &kVehicle},
    {"Gorvath_uploadlauncher", nullptr},
    {"Gorvath_skinfile ", nullptr},
    {"Gorvath_skin", nullptr},
    {"", nullptr},
    {nullptr, nullptr},
};

TEST(FileKinds, LookupIgnoresCase) {
    for (const LookupCase& c : kLookups) {
        SCOPED_TRACE(c.dataType ? c.dataType : "(null)");
        const FileKindInfo* found = FindKindByDataType(c.dataType);
        if (c.kind == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->kind, *c.kind);
        }
    }
}

struct FolderCase {
    const char* gameFolder;
    FileKind kind;
    const char* folder;
};

const FolderCase kFolders[] = {
    {"D:\\Games\\Gorvath", kSkin, "D:\\Games\\Gorvath\\skins\\"},
    {"D:\\Games\\Gorvath\\", kFace, "D:\\Games\\Gorvath\\\\faces\\"},
    {"C:\\kelbrin\\gorvath", kLogo, "C:\\kelbrin\\gorvath\\logos\\"},
    {"", kVehicle, "\\vehicles\\"},
};

TEST(FileKinds, KindFolderIsGameFolderAndSubFolder) {
    for (const FolderCase& c : kFolders) {
        SCOPED_TRACE(c.gameFolder);
        char folder[kKindFolderCapacity];
        ASSERT_TRUE(BuildKindFolder(c.gameFolder, c.kind, folder, sizeof folder));
        EXPECT_STREQ(folder, c.folder);
    }
}

TEST(FileKinds, KindFolderThatDoesNotFitIsRefused) {
    // "\vehicles\" is 10 characters: a game folder of 245 fits exactly, 246 does not.
    for (size_t length : {size_t{245}, size_t{246}, size_t{259}}) {
        SCOPED_TRACE(length);
        std::string game(length, 'G');
        char folder[kKindFolderCapacity];
        folder[0] = 'x';
        bool fits = BuildKindFolder(game.c_str(), FileKind::Vehicle, folder, sizeof folder);
        EXPECT_EQ(fits, length <= 245);
        EXPECT_EQ(std::string(folder), fits ? game + "\\vehicles\\" : "");
    }
}

TEST(FileKinds, RegistrationsInTheirOrder) {
    const char* const expected[] = {"Gorvath_skinfile", "Gorvath_logofile", "Gorvath_vehfile",
                                    "Gorvath_facefile", "Gorvath_uploadlauncher"};
    for (size_t i = 0; i < kRegistrationCount; ++i) {
        SCOPED_TRACE(i);
        const DataTypeRegistration& row = kRegistrations[i];
        EXPECT_STREQ(row.dataType, expected[i]);
        bool launcher = i == kRegistrationCount - 1;
        EXPECT_STREQ(row.commandTemplate, launcher ? "" : "-f<file> -i<info>");
        EXPECT_EQ(row.installable, launcher ? 0u : 1u);
        // Every installable registration names a kind the receiver installs.
        EXPECT_EQ(FindKindByDataType(row.dataType) != nullptr, !launcher);
    }
}

} // namespace
