// Quillop.exe stopped dead at several points of a silent installation, as a kill stops it (also
// while a member is decoded), and TrazzleUninstall.exe run afterwards: nothing of the product is
// left, no temporary file of the member being decoded either, the player's files stay.
#include "UninstallFixture.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

const char* const kGameKey = "SOFTWARE\\Kelbrin\\Gorvath";
// The exit code of an installer that stopped for a test.
constexpr DWORD kStoppedExitCode = 86;

struct StopCase {
    const char* point;  // QUILLOP_TEST_STOP, or
    const char* faults; // TRAZZLE_FILE_FAULTS: killed at one of its file calls
    bool registryWritten; // the product's setup keys are there when it stops
};

// The installer's archive holds five members: the uninstaller first (about 25 writes of decoded
// data), Zendrel third. Killed at the 40th write, it dies while the second member is decoded.
const StopCase kStops[] = {
    {"after-member:1", nullptr, false},
    {"after-member:3", nullptr, false},
    {"after-member:5", nullptr, false},
    {"before-log", nullptr, true},
    {nullptr, "Quillop.exe crash 40 write", false},
};

class InterruptedInstallTest : public UninstallTest,
                               public ::testing::WithParamInterface<StopCase> {};

TEST_P(InterruptedInstallTest, UninstallerRemovesWhatTheJournalNames) {
    const StopCase& stop = GetParam();
    // The game is installed and the player has files in its folder.
    const ScopedRegistryValue game = ScopedRegistryValue::Text(kGameKey, "Path", m_game.Path());
    ASSERT_TRUE(CreateDirectoryA((m_game / "skins").c_str(), nullptr));
    ASSERT_TRUE(WriteText(m_game / "skins\\red.ozf", "the player's skin"));
    const std::vector<std::string> programsBefore = Tree(m_programs.Path());
    const std::vector<std::string> gameBefore = Tree(m_game.Path());
    const bool quenlarBefore = RegistryKeyExists("Software\\Quenlar");

    const std::string product = ProductFolder();
    {
        SetEnvironmentVariableA("QUILLOP_TEST_STOP", stop.point);
        SetEnvironmentVariableA("TRAZZLE_FILE_FAULTS", stop.faults);
        ProgramRun installer;
        const bool started = installer.Start(BuildPath(QUILLOP_EXE),
                                             "-silent -trazzledir=\"" + product + "\"");
        SetEnvironmentVariableA("QUILLOP_TEST_STOP", nullptr);
        SetEnvironmentVariableA("TRAZZLE_FILE_FAULTS", nullptr);
        ASSERT_TRUE(started);
        DWORD code = 0;
        ASSERT_TRUE(installer.WaitForExit(&code, 120000));
        ASSERT_EQ(code, kStoppedExitCode);
    }
    // It left its journal and no log; the install commands never started.
    ASSERT_TRUE(FileExists(LogPath() + ".journal"));
    EXPECT_FALSE(FileExists(LogPath()));
    EXPECT_EQ(RegistryKeyExists(kProductSetupKey), stop.registryWritten);
    EXPECT_FALSE(RegistryKeyExists(kDataTypesKey + "\\Gorvath_skinfile"));
    ASSERT_TRUE(FileExists(product + "\\TrazzleUninstall.exe"));
    // The player puts a file of his own into the product folder.
    const std::string players = product + "\\MySetup.veh";
    ASSERT_TRUE(WriteText(players, "the player's own"));

    StartUninstaller("");
    const BoxSeen question = Answer(IDYES);
    EXPECT_EQ(question.caption, kCaption);
    const BoxSeen last = Answer(IDOK);
    EXPECT_NE(last.text.find("An installation that did not finish had left a journal of what "
                             "it made; that was removed as well."),
              std::string::npos)
        << last.text;
    // Had it run an uninstall command whose install command never ran, Zendrel would have
    // failed without its library's setup key, and the run with it.
    EXPECT_EQ(ExitCode(), 0u) << last.text;

    std::vector<std::string> programsAfter = programsBefore;
    // The installer made the folders in the lower case of its command line; the player's file
    // keeps them.
    for (const char* left : {"orv\\", "orv\\trazzle\\", "orv\\trazzle\\MySetup.veh"})
        programsAfter.push_back(left);
    std::sort(programsAfter.begin(), programsAfter.end());
    EXPECT_EQ(Tree(m_programs.Path()), programsAfter);
    EXPECT_EQ(Tree(m_game.Path()), gameBefore);
    EXPECT_EQ(FileText(players), "the player's own");
    EXPECT_EQ(RegistryKeyExists("Software\\Quenlar"), quenlarBefore);
    for (const std::string& key : {kProductSetupKey, kReceiverSetupKey, kProductUninstallKey,
                                   kReceiverUninstallKey})
        EXPECT_FALSE(RegistryKeyExists(key)) << key;
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Stops, InterruptedInstallTest, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             std::string name =
                                 info.param.point ? info.param.point : info.param.faults;
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return !std::isalnum(
                                                                        static_cast<unsigned char>(c)); }),
                                        name.end());
                             return name;
                         });

} // namespace
