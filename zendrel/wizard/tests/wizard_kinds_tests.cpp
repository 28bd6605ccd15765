#include "WizardKinds.h"

#include <gtest/gtest.h>

#include <string>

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
};

TEST(WizardKinds, ChosenPathChecks) {
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CheckChosenPath(*WizardKindById(c.kind), c.path), c.result);
    }
    EXPECT_EQ(CheckChosenPath(*WizardKindById(kKindSkin), nullptr), ChosenPath::NoDot);
    EXPECT_EQ(CheckChosenPath(*WizardKindById(kKindVeh), nullptr), ChosenPath::NoDot);
}

} // namespace
