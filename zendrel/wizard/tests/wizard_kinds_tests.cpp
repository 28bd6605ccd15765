#include "WizardKinds.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace {

TEST(WizardKinds, ById) {
    const int32_t ids[] = {1031, 1032, 1033, 1034};
    const FileKind kinds[] = {FileKind::Skin, FileKind::Face, FileKind::Logo, FileKind::Vehicle};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(ids[i]);
        const WizardKind* kind = WizardKindById(ids[i]);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->kind, kinds[i]);
    }
    EXPECT_EQ(WizardKindById(1030), nullptr);
    EXPECT_EQ(WizardKindById(1035), nullptr);
}

TEST(WizardKinds, FilterPairsAndExtension) {
    char filter[128];
    ASSERT_TRUE(BuildDialogFilter(*WizardKindById(kKindVeh), filter, sizeof filter));
    const char expected[] = "Gorvath player VEH files (*.veh)\0*.veh\0\0";
    EXPECT_EQ(std::string(filter, sizeof expected), std::string(expected, sizeof expected));
    EXPECT_STREQ(FilterExtension(*WizardKindById(kKindVeh)).text, ".veh");
    EXPECT_STREQ(FilterExtension(*WizardKindById(kKindFace)).text, ".bmp");

    char small[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_FALSE(BuildDialogFilter(*WizardKindById(kKindSkin), small, sizeof small));
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(small[1], '\0');
}

struct PathCase {
    int32_t kind;
    const char* path;
    ChosenPath result;
};

const PathCase kPaths[] = {
    {kKindSkin, "C:\\game\\skins\\red.bmp", ChosenPath::Valid},
    {kKindSkin, "C:\\game\\skins\\PAINT.BMP", ChosenPath::Valid},
    {kKindLogo, "C:\\a.b\\logo.Bmp", ChosenPath::Valid},
    {kKindFace, "C:\\faces\\red.jpg", ChosenPath::NotBitmap},
    {kKindSkin, "C:\\skins\\red.bmp.txt", ChosenPath::NotBitmap},
    {kKindSkin, "C:\\my.files\\red", ChosenPath::NotBitmap},
    {kKindSkin, "C:\\skins\\red", ChosenPath::NoDot},
    {kKindVeh, "C:\\vehicles\\setup.txt", ChosenPath::Valid},
    {kKindVeh, "C:\\vehicles\\fast.veh", ChosenPath::Valid},
    {kKindVeh, "C:\\my.files\\red", ChosenPath::Valid},
    {kKindVeh, "C:\\vehicles\\setup", ChosenPath::NoDot},
    {kKindVeh, "C:\\vehicles\\tune.cfg", ChosenPath::Valid},
    {kKindVeh, "C:\\vehicles\\red.bmp", ChosenPath::Valid},
    {kKindVeh, "C:\\vehicles\\tune.exe.bak", ChosenPath::Valid},
    {kKindVeh, "C:\\my.exe\\tune", ChosenPath::Valid},
    {kKindVeh, "C:\\my.exe\\tune.cfg", ChosenPath::Valid},
    {kKindVeh, "C:\\vehicles\\tune.exe", ChosenPath::NotOfTheKind},
    {kKindVeh, "C:\\vehicles\\tune.cfg.", ChosenPath::NotOfTheKind},
    {kKindVeh, "C:\\vehicles.d\\", ChosenPath::NotOfTheKind},
    {kKindSkin, "C:\\skins\\red.exe", ChosenPath::NotBitmap},
};

TEST(WizardKinds, ChosenPathChecks) {
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CheckChosenPath(*WizardKindById(c.kind), c.path), c.result);
    }
    EXPECT_EQ(CheckChosenPath(*WizardKindById(kKindSkin), nullptr), ChosenPath::NoDot);
    EXPECT_EQ(CheckChosenPath(*WizardKindById(kKindVeh), nullptr), ChosenPath::NoDot);
}

// The file page refuses every program type for VEH however it is written, by the rule by which
// the receiver installs: a file the page takes is one the receiver installs, and only such.
TEST(WizardKinds, VehicleRefusesEveryProgramType) {
    const WizardKind& veh = *WizardKindById(kKindVeh);
    for (std::string_view type : kProgramTypes) {
        const std::string t(type);
        std::string upper = t;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& name : {"x" + t, "X" + upper, "tune.txt" + t, "tune.cfg" + upper,
                                        "x" + t + ".", "x" + t + " ", "x" + t + ":stream", t}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(CheckChosenPath(veh, ("C:\\vehicles\\" + name).c_str()),
                      ChosenPath::NotOfTheKind);
            EXPECT_FALSE(KindInstalls(veh, name.c_str()));
        }
    }
    for (const char* name : {"tune.cfg", "setup.txt", "fast.veh", "FAST.VEH", "red.bmp", ".cfg",
                             "a.b.c.ini", "x.exe.txt", "x.exee", "x.exe1", "x.lnk~"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CheckChosenPath(veh, (std::string("D:\\setups\\") + name).c_str()),
                  ChosenPath::Valid);
        EXPECT_TRUE(KindInstalls(veh, name));
    }
}

} // namespace
