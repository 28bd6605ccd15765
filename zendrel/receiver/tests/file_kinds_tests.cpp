/*
 * Pins down which received files the receiver takes and where they go. A data type text leads to a
 * FileKind, the kind gives the sub-folder and the rule for member names, and ReceivedArchiveCheck
 * applies that rule together with the size and count limits to one member after another, keeping
 * the fault that stopped it. The tests are tables run row by row, with SCOPED_TRACE naming the row
 * that failed. A change to a kind, to the registrations or to a message has to be matched by the
 * rows here.
 */
#include "FileKinds.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct LookupCase {
    const char* dataType;
    const FileKind* kind; // null: no kind
};

// LookupCase points at its kind so that null can mean none, and an enumerator has no address;
// these constants supply one.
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

// The whole text has to match apart from case: a trailing blank, a missing "file" or a registered
// type that has no kind gives null, as do empty and null input.
TEST(FileKinds, LookupIgnoresCase) {
    for (const LookupCase& c : kLookups) {
        SCOPED_TRACE(c.dataType ? c.dataType : "(null)");
        const FileKindInfo* found = FindKindByDataType(c.dataType);
        if (c.kind == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            // An assertion, not an expectation, because the next line reads through the pointer.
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

// The sub-folder is appended with its own backslash whatever the game folder ends in, so
// "D:\Games\Gorvath\" yields a doubled backslash and an empty game folder yields "\vehicles\".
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

// The result is all or nothing: 245 + 10 characters and the terminator take 256 bytes, and one
// character more returns false instead of a shortened folder, which would be a different place on
// disk.
TEST(FileKinds, KindFolderThatDoesNotFitIsRefused) {
    // "\vehicles\" is 10 characters: a game folder of 245 fits exactly, 246 does not.
    for (size_t length : {size_t{245}, size_t{246}, size_t{259}}) {
        SCOPED_TRACE(length);
        std::string game(length, 'G');
        char folder[kKindFolderCapacity];
        // Filled beforehand so that the refused lengths show BuildKindFolder writing an empty text
        // itself; a buffer left untouched would still begin with 'x'.
        folder[0] = 'x';
        bool fits = BuildKindFolder(game.c_str(), FileKind::Vehicle, folder, sizeof folder);
        EXPECT_EQ(fits, length <= 245);
        EXPECT_EQ(std::string(folder), fits ? game + "\\vehicles\\" : "");
    }
}

// Rows are compared by position, so moving one fails even when its content is unchanged. The last
// row differs from the others: it has an empty command template, is not installable and has no
// kind.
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

// Each bitmap kind installs its own extension and the wizard's text file, in any letter case,
// and nothing else: no other extension, no folder, no name without an extension.
TEST(FileKinds, WhatABitmapKindInstalls) {
    // Only the last extension counts, so "a.b.bmp" passes and "red.bmp.exe" does not.
    // "red.txt:x.bmp" ends in an accepted extension but is refused for its colon, and ".bmp"
    // because nothing stands before the dot.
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
        {FileKind::Logo, "tune.cfg", false},   {FileKind::Logo, "a.b.bmp", true},
        {FileKind::Face, "face.Bmp", true},    {FileKind::Face, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindInstalls(FileKindOf(c.kind), c.name), c.installs);
    }
    EXPECT_FALSE(KindInstalls(FileKindOf(FileKind::Skin), nullptr));
}

// The type Windows opens a file by: from the last dot of the name once a stream's part and the
// dots and blanks Windows drops from the end are gone.
TEST(FileKinds, WindowsFileType) {
    // Worked through: "a.exe. . " loses its trailing blanks and dots, becomes "a.exe" and gives
    // ".exe". "a.veh:x.exe" is cut at the colon first and gives ".veh", while ":a.exe" has nothing
    // left before the colon. A blank inside the type stays, as in ". exe".
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"tune.cfg", ".cfg"},   {"a.EXE", ".EXE"},     {"a.txt.exe", ".exe"},
        {"a.exe.", ".exe"},     {"a.exe ", ".exe"},    {"a.exe. . ", ".exe"},
        {"a.exe:s", ".exe"},    {"a.veh:x.exe", ".veh"}, {":a.exe", ""},
        {".exe", ".exe"},       {"a.exe.bak", ".bak"}, {"a. exe", ". exe"},
        {"a", ""},              {"a.", ""},            {".", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowsFileType(c.name), c.type);
    }
}

// Names of a program type as a received vehicle archive might hold them: as listed, in capitals,
// behind another type, with the dots or blanks Windows drops, as a stream, alone.
std::vector<std::string> ProgramNames(std::string_view type) {
    const std::string t(type);
    std::string upper = t;
    // std::toupper is defined only for values of unsigned char and EOF, so a negative char has to
    // be converted first.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // For ".exe" this yields "x.exe", "X.EXE", "tune.txt.exe", "tune.cfg.EXE", "x.exe.", "x.exe ",
    // "x.exe. .", "x.exe:stream" and ".exe".
    return {"x" + t,       "X" + upper,    "tune.txt" + t,      "tune.cfg" + upper,
            "x" + t + ".", "x" + t + " ",  "x" + t + ". .",     "x" + t + ":stream",
            t};
}

// A vehicle setup may be of any type, or of none, but a program's: every type of the one list
// is refused however it is written, and what is no program is installed.
TEST(FileKinds, VehicleTakesAnyTypeButAProgram) {
    const FileKindRow& vehicle = FileKindOf(FileKind::Vehicle);
    // One MiB in total and three members. Each check below gets a single member of size 1, so a
    // refusal can only come from the name.
    const ozf::ArchiveLimits limits = ozf::LimitsFromSettings(1, 3);
    for (std::string_view type : kProgramTypes) {
        for (const std::string& name : ProgramNames(type)) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(IsProgramFileName(name));
            EXPECT_FALSE(KindInstalls(vehicle, name.c_str()));
            // A new check for each name, because a check keeps its first fault and would carry it
            // over to the next name.
            ReceivedArchiveCheck check(vehicle, limits);
            EXPECT_FALSE(check.Add(name.c_str(), 1));
            // Which fault is set is left open here, since the spellings break different rules; it
            // only has to be set whenever Add returns false.
            EXPECT_NE(check.Fault(), ReceivedFault::None);
        }
    }
    // The near misses show that the whole type is compared: "x.ex", "x.exee" and "x.exe1" are not
    // ".exe", and in "x.exe.bak" only ".bak" counts. Unlike a skin, a vehicle file may have no
    // type or be nothing but one, as ".cfg". A trailing dot or blank, a folder, a drive or a
    // stream is refused even when the type is harmless.
    const struct {
        const char* name;
        bool installs;
    } cases[] = {
        {"tune.cfg", true},       {"setup.txt", true},     {"fast.veh", true},
        {"FAST.VEH", true},       {"red.bmp", true},       {"a.b.c.ini", true},
        {"tune", true},           {".cfg", true},          {"x.exe.txt", true},
        {"x.exe.bak", true},      {"x.exee", true},        {"x.ex", true},
        {"x.exe1", true},         {"x.js2", true},         {"x.lnk~", true},
        {"tune.cfg.", false},     {"tune.cfg ", false},    {"tune.", false},
        {"sub\\tune.cfg", false}, {"sub/tune.cfg", false}, {"C:tune.cfg", false},
        {"tune.cfg:x", false},    {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindInstalls(vehicle, c.name), c.installs);
        ReceivedArchiveCheck check(vehicle, limits);
        // The archive check has to agree with KindInstalls on every name, so that the two cannot
        // drift apart.
        EXPECT_EQ(check.Add(c.name, 1), c.installs);
    }
    EXPECT_FALSE(KindInstalls(vehicle, nullptr));
}

// A program in a vehicle archive is refused with the message that names the member.
TEST(ReceivedArchive, ProgramInAVehicleArchiveIsNamed) {
    // An accepted member comes first, to show that Member() and the message name the one refused
    // and not the first one seen.
    ReceivedArchiveCheck check(FileKindOf(FileKind::Vehicle), ozf::LimitsFromSettings(1, 3));
    EXPECT_TRUE(check.Add("tune.cfg", 10));
    EXPECT_FALSE(check.Add("x.exe", 10));
    EXPECT_EQ(check.Fault(), ReceivedFault::NotOfTheKind);
    EXPECT_STREQ(check.Member(), "x.exe");
    char text[512];
    check.Describe(text, sizeof text);
    EXPECT_STREQ(text, "The received file holds \"x.exe\", a program, which a Vehicle file never "
                       "holds. Nothing was installed.");
}

// The limits are inclusive: a.bmp at 1u << 20 bytes fills the 1 MiB exactly and passes, then one
// more byte in b.bmp is TooLarge. Likewise three members pass and the fourth is TooManyMembers.
// "CONOUT$.bmp" is refused although its extension fits a skin.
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
        // Add stands before "&& all" so that it still runs after a refusal. With the operands
        // swapped, the row with two faulty members would never offer the second, and would not
        // show that the first fault is kept.
        for (const Member& m : c.members)
            all = check.Add(m.name, m.recorded) && all;
        EXPECT_EQ(all, c.fault == ReceivedFault::None);
        EXPECT_EQ(check.Fault(), c.fault);
        EXPECT_STREQ(check.Member(), c.member);
        char text[512];
        check.Describe(text, sizeof text);
        EXPECT_NE(std::string(text).find(c.text), std::string::npos) << text;
        // The row without a fault searches for an empty text, which is found in anything, so this
        // line is what proves that its message is empty.
        EXPECT_EQ(text[0] == '\0', c.fault == ReceivedFault::None);
    }
}

} // namespace
