#include "FileKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    for (size_t i = 0; i < kReceiverRegistrationCount; ++i) {
        SCOPED_TRACE(i);
        const ReceiverRegistration& row = kReceiverRegistrations[i];
        EXPECT_STREQ(row.dataType, expected[i]);
        bool launcher = i == kReceiverRegistrationCount - 1;
        EXPECT_STREQ(row.commandTemplate, launcher ? "" : "-f<file> -i<info>");
        EXPECT_EQ(row.installable, launcher ? 0u : 1u);
        // Every installable registration names a kind the receiver installs.
        EXPECT_EQ(FindKindByDataType(row.dataType) != nullptr, !launcher);
    }
}

} // namespace

#include "ReceivedArchive.h"

namespace {

// Each kind installs its own extension and the wizard's text file, in any letter case, and
// nothing else: no other extension, no folder, no name without an extension.
TEST(FileKinds, WhatAKindInstalls) {
    const struct {
        FileKind kind;
        const char* name;
        bool installs;
    } cases[] = {
        {FileKind::Skin, "red.bmp", true},     {FileKind::Skin, "RED.BMP", true},
        {FileKind::Skin, "red.txt", true},     {FileKind::Skin, "red.veh", false},
        {FileKind::Skin, "red.exe", false},    {FileKind::Skin, "red.dll", false},
        {FileKind::Skin, "red.url", false},    {FileKind::Skin, "red.bmp.exe", false},
        {FileKind::Skin, "red", false},        {FileKind::Skin, ".bmp", false},
        {FileKind::Skin, "red.bmp ", false},   {FileKind::Skin, "red.bmp.", false},
        {FileKind::Skin, "sub\\red.bmp", false}, {FileKind::Skin, "sub/red.bmp", false},
        {FileKind::Skin, "C:red.bmp", false},  {FileKind::Skin, "red.txt:x.bmp", false},
        {FileKind::Vehicle, "red.veh", true},  {FileKind::Vehicle, "red.txt", true},
        {FileKind::Vehicle, "red.bmp", false}, {FileKind::Logo, "a.b.bmp", true},
        {FileKind::Face, "face.Bmp", true},    {FileKind::Face, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindInstalls(FileKindOf(c.kind), c.name), c.installs);
    }
    EXPECT_FALSE(KindInstalls(FileKindOf(FileKind::Skin), nullptr));
}

TEST(ReceivedArchive, RefusesAtTheFirstFaultAndNamesIt) {
    const ozf::ArchiveLimits limits = ozf::LimitsFromSettings(1, 3);
    struct Member {
        const char* name;
        uint32_t recorded;
    };
    const struct {
        const char* label;
        std::vector<Member> members;
        ReceivedFault fault;
        const char* member;
        const char* text; // a part of the message
    } cases[] = {
        {"a skin and its text", {{"red.bmp", 1000}, {"red.txt", 10}}, ReceivedFault::None, "", ""},
        {"an .exe", {{"red.bmp", 1}, {"red.exe", 1}}, ReceivedFault::NotOfTheKind, "red.exe",
         "\"red.exe\", but a Skin file comes only as .bmp and .txt files"},
        {"a folder", {{"sub\\red.bmp", 1}}, ReceivedFault::InAFolder, "sub\\red.bmp",
         "in a folder"},
        {"leaving the folder", {{"..\\red.bmp", 1}}, ReceivedFault::InAFolder, "..\\red.bmp",
         "in a folder"},
        {"a drive", {{"C:\\red.bmp", 1}}, ReceivedFault::InAFolder, "C:\\red.bmp", "in a folder"},
        {"a device", {{"CONOUT$.bmp", 1}}, ReceivedFault::NotOfTheKind, "CONOUT$.bmp", ".bmp"},
        {"past the size", {{"a.bmp", 1u << 20}, {"b.bmp", 1}}, ReceivedFault::TooLarge, "b.bmp",
         "more than 1 MiB"},
        {"past the count", {{"a.bmp", 1}, {"b.bmp", 1}, {"c.bmp", 1}, {"d.bmp", 1}},
         ReceivedFault::TooManyMembers, "d.bmp", "more than 3 files"},
        {"the first fault counts", {{"a.exe", 1}, {"sub\\b.bmp", 1}},
         ReceivedFault::NotOfTheKind, "a.exe", "\"a.exe\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ReceivedArchiveCheck check(FileKindOf(FileKind::Skin), limits);
        bool all = true;
        for (const Member& m : c.members)
            all = check.Add(m.name, m.recorded) && all;
        EXPECT_EQ(all, c.fault == ReceivedFault::None);
        EXPECT_EQ(check.Fault(), c.fault);
        EXPECT_STREQ(check.Member(), c.member);
        char text[512];
        check.Describe(text, sizeof text);
        EXPECT_NE(std::string(text).find(c.text), std::string::npos) << text;
        EXPECT_EQ(text[0] == '\0', c.fault == ReceivedFault::None);
    }
}

} // namespace
