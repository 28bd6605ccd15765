/*
 * Checks the list of registry values and log entries that registers the product and the receiver.
 * ListRegistrationSteps fills an array given by the caller and returns how many steps it used, in
 * the order in which they stand. A step whose text would be cut stays in the list with fits false,
 * so the positions of the others don't move; a half with a missing id is left out altogether.
 * ListSetupKeySteps, which makes the two setup key steps, is also checked directly.
 */
#include "BuildSettings.h"
#include "RegistryEntries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A registry step carries key, name and data with the two log sections it belongs to. In a log
// entry step key, data and itemsSection are empty, and keysSection holds the section for name.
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
    // The count is checked first because the loop indexes both arrays with it. A failure here
    // returns from this helper but not from the test that called it.
    ASSERT_EQ(ListRegistrationSteps(input, steps), count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(steps[i].isLogEntry, expected[i].isLogEntry);
        EXPECT_STREQ(steps[i].key, expected[i].key);
        EXPECT_STREQ(steps[i].name, expected[i].name);
        EXPECT_STREQ(steps[i].data, expected[i].data);
        EXPECT_STREQ(steps[i].keysSection, expected[i].keysSection);
        EXPECT_STREQ(steps[i].itemsSection, expected[i].itemsSection);
        EXPECT_TRUE(steps[i].fits);
    }
}

constexpr const char* kProductUninstall =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle";
// The receiver's uninstall key ends in its display name, not in its id "Zendrel", unlike its setup
// key.
constexpr const char* kReceiverUninstall =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle for Gorvath";

// Both folders come in with a trailing backslash and are expected without it, in "Directory" as
// well as in the uninstall commands. The receiver's "Dependents" entry stands between its setup
// key and its uninstall key, and both uninstall commands start the program in the product's
// folder; "-productid=Zendrel" tells the second one apart.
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

TEST(RegistryEntries, AStepWhoseTextWouldBeCutIsNotTaken) {
    // 236 characters of folder: "<folder>\TrazzleUninstall.exe" in quotes is 259 characters.
    const std::string longest = "C:\\" + std::string(233, 'p');
    // " -productid=Zendrel" adds 19 characters, so the receiver's command fits up to a folder of
    // 236 - 19 = 217 characters. At 218 it needs 260 and is refused while the product's command
    // still fits; at 237 both are refused.
    const struct {
        std::string folder;
        bool uninstallFits;
        bool commandFits;
    } cases[] = {
        {"C:\\P F\\Trazzle", true, true},
        {longest.substr(0, longest.size() - 19), true, true},
        {longest.substr(0, longest.size() - 18), true, false},
        {longest, true, false},
        {longest + "p", false, false},
        {longest + "\\", true, false}, // the trailing backslash goes before the name is added
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.size());
        RegistrationInput input = {kProductId,        kProductFullName, kReceiverId,
                                   kSetupDisplayName, c.folder.c_str(), "E:\\G\\Orv"};
        RegistrationStep steps[kMaxRegistrationSteps];
        // The number stays 9 for every folder: a caller must look at fits and can't take a listed
        // step as usable.
        ASSERT_EQ(ListRegistrationSteps(input, steps), 9u);
        for (size_t i = 0; i < 9; ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            // Step 3 is the product's "UninstallString" and step 8 the receiver's; the folder
            // lengths used here affect no other step.
            bool fits = i == 3 ? c.uninstallFits : i == 8 ? c.commandFits : true;
            EXPECT_EQ(steps[i].fits, fits);
        }
    }
}

// A folder of 260 characters spoils both steps, although "Full Name" doesn't contain it, so half a
// setup key is not written. The id is too long through the key: "Software\Quenlar\Setup\" takes 23
// characters, and 23 + 250 is past 259. The last call, with a folder of exactly 259, also shows
// that fits is set anew in a reused array.
TEST(RegistryEntries, ADirectoryOrAnIdThatDoesNotFitIsNotTaken) {
    const std::string folder(260, 'f');
    const std::string id(250, 'i');
    RegistrationStep steps[2];
    ListSetupKeySteps("Trazzle", folder.c_str(), "Trazzle", "K", "I", steps);
    EXPECT_FALSE(steps[0].fits);
    EXPECT_FALSE(steps[1].fits);
    ListSetupKeySteps(id.c_str(), "C:\\P", "Trazzle", "K", "I", steps);
    EXPECT_FALSE(steps[0].fits);
    ListSetupKeySteps("Trazzle", folder.substr(0, 259).c_str(), "Trazzle", "K", "I", steps);
    EXPECT_TRUE(steps[0].fits);
    EXPECT_TRUE(steps[1].fits);
}

// Without a receiver id the product's four steps remain. Without the product's full name the
// receiver's five remain and start at index 0, so a left-out half leaves no gap. With no ids at
// all the list is empty.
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
