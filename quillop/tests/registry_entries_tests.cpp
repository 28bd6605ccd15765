#include "core/BuildSettings.h"
#include "core/RegistryEntries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExpectedStep {
    bool isLogEntry;
    const char* key;
    const char* name;
    const char* data;
    const char* keysSection;
    const char* itemsSection;
};

void ExpectSteps(const RegistrationInput& input, const ExpectedStep* expected, size_t count) {
    RegistrationStep steps[kMaxRegistrationSteps];
    ASSERT_EQ(ListRegistrationSteps(input, steps), count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(steps[i].isLogEntry, expected[i].isLogEntry);
        EXPECT_STREQ(steps[i].key, expected[i].key);
        EXPECT_STREQ(steps[i].name, expected[i].name);
        EXPECT_STREQ(steps[i].data, expected[i].data);
        EXPECT_STREQ(steps[i].keysSection, expected[i].keysSection);
        EXPECT_STREQ(steps[i].itemsSection, expected[i].itemsSection);
    }
}

constexpr const char* kProductUninstall =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle";
constexpr const char* kReceiverUninstall =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle for Gorvath";

TEST(RegistryEntries, ThisBuildRegistersBothProductsInOrder) {
    RegistrationInput input = {kProductId,        kProductFullName,   kReceiverId,
                               kSetupDisplayName, "C:\\P F\\Trazzle\\", "E:\\G\\Orv\\"};
    const ExpectedStep expected[] = {
        {false, "Software\\Quenlar\\Setup\\Trazzle", "Directory", "C:\\P F\\Trazzle",
         "Trazzle Registry Keys", "Trazzle Registry Items"},
        {false, "Software\\Quenlar\\Setup\\Trazzle", "Full Name", "Trazzle",
         "Trazzle Registry Keys", "Trazzle Registry Items"},
        {false, kProductUninstall, "DisplayName", "Trazzle", "Trazzle Registry Keys",
         "Trazzle Registry Items"},
        {false, kProductUninstall, "UninstallString", "\"C:\\P F\\Trazzle\\TrazzleUninstall.exe\"",
         "Trazzle Registry Keys", "Trazzle Registry Items"},
        {false, "Software\\Quenlar\\Setup\\Zendrel", "Directory", "E:\\G\\Orv",
         "Zendrel Registry Keys", "Zendrel Registry Items"},
        {false, "Software\\Quenlar\\Setup\\Zendrel", "Full Name", "Trazzle for Gorvath",
         "Zendrel Registry Keys", "Zendrel Registry Items"},
        {true, "", "Zendrel", "", "Dependents", ""},
        {false, kReceiverUninstall, "DisplayName", "Trazzle for Gorvath", "Zendrel Registry Keys",
         "Zendrel Registry Items"},
        {false, kReceiverUninstall, "UninstallString",
         "\"C:\\P F\\Trazzle\\TrazzleUninstall.exe\" -productid=Zendrel", "Zendrel Registry Keys",
         "Zendrel Registry Items"},
    };
    ExpectSteps(input, expected, sizeof expected / sizeof expected[0]);
}

TEST(RegistryEntries, EachHalfNeedsBothOfItsIds) {
    RegistrationInput noReceiver = {"Trazzle", "Trazzle", "", "Trazzle for Gorvath", "C:\\P",
                                    "E:\\G"};
    RegistrationStep steps[kMaxRegistrationSteps];
    EXPECT_EQ(ListRegistrationSteps(noReceiver, steps), 4u);
    EXPECT_STREQ(steps[3].name, "UninstallString");

    RegistrationInput noFullName = {"Trazzle", "", "Zendrel", "Trazzle for Gorvath", "C:\\P",
                                    "E:\\G"};
    EXPECT_EQ(ListRegistrationSteps(noFullName, steps), 5u);
    EXPECT_STREQ(steps[0].key, "Software\\Quenlar\\Setup\\Zendrel");

    RegistrationInput nothing = {"", "", "", "", "C:\\P", "E:\\G"};
    EXPECT_EQ(ListRegistrationSteps(nothing, steps), 0u);
}

} // namespace
