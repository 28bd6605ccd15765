// The product's installer and uninstaller together: a silent installation with the real
// Quillop.exe, then TrazzleUninstall.exe, and the machine is as it was, but for a file the
// player added and a newer file that the installer kept.
#include "UninstallFixture.h"

#include "BoundedText.h"
#include "Win32Owners.h"

#include <algorithm>

namespace {

TEST_F(UninstallTest, QuillopInstallThenUninstallLeavesTheMachineAsItWas) {
    // The product folder is there already with a newer downloader in it (the recorder carries a
    // higher version than the installer's), which the installer keeps and does not log.
    const std::string product = ProductFolder();
    ASSERT_TRUE(CreateDirectoryA((m_programs / "Orv").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(product.c_str(), nullptr));
    const std::string newer = product + "\\OrvDL.exe";
    ASSERT_TRUE(CopyFileA(BuildPath(RECORDER_EXE).c_str(), newer.c_str(), TRUE));
    const std::vector<std::string> programsBefore = Tree(m_programs.Path());
    const std::vector<std::string> gameBefore = Tree(m_game.Path());
    const bool quenlarBefore = RegistryKeyExists("Software\\Quenlar");

    ProgramRun installer;
    ASSERT_TRUE(installer.Start(BuildPath(QUILLOP_EXE),
                                "-silent -trazzledir=\"" + product + "\" -receivedir=\"" +
                                    m_game.Path() + "\""));
    DWORD code = 1;
    ASSERT_TRUE(installer.WaitForExit(&code, 120000));
    ASSERT_EQ(code, 0u);
    ASSERT_TRUE(FileExists(LogPath()));
    ASSERT_TRUE(FileExists(ReceiverFolder() + "\\Zendrel.exe"));
    // The installer started no program: it wrote the registrations of Zendrel and the downloader
    // itself.
    ASSERT_EQ(FileText(RecordPath()), "");
    ASSERT_TRUE(EqualsNoCase(
        ReadRegistryText(kDataTypesKey + "\\Gorvath_skinfile", "Program").value_or("").c_str(),
        (ReceiverFolder() + "\\Zendrel.exe").c_str()));
    ASSERT_TRUE(EqualsNoCase(ReadRegistryText(kProtocolCommandKey, "").value_or("").c_str(),
                             ("\"" + newer + "\" \"%1\"").c_str()));
    // The installer writes its folders in lower case.
    const std::string receiverEntry =
        ReadRegistryText(kReceiverUninstallKey, "UninstallString").value_or("");
    ASSERT_TRUE(EqualsNoCase(receiverEntry.c_str(),
                             ("\"" + product + "\\TrazzleUninstall.exe\" -productid=Zendrel").c_str()))
        << receiverEntry;
    const std::string players = product + "\\MySetup.veh";
    ASSERT_TRUE(WriteText(players, "the player's own"));

    // The uninstall entry's own command line.
    const std::optional<std::string> uninstall =
        ReadRegistryText(kProductUninstallKey, "UninstallString");
    ASSERT_TRUE(uninstall.has_value());
    ASSERT_GT(uninstall->size(), 2u);
    ASSERT_TRUE(m_run.Start(uninstall->substr(1, uninstall->size() - 2), "-silent"));
    EXPECT_EQ(EndWithoutBox(), 0u);

    std::vector<std::string> programsAfter = programsBefore;
    programsAfter.push_back("Orv\\Trazzle\\MySetup.veh");
    std::sort(programsAfter.begin(), programsAfter.end());
    EXPECT_EQ(Tree(m_programs.Path()), programsAfter);
    EXPECT_EQ(Tree(m_game.Path()), gameBefore);
    EXPECT_EQ(RegistryKeyExists("Software\\Quenlar"), quenlarBefore);
    for (const std::string& key : {kProductSetupKey, kReceiverSetupKey, kProductUninstallKey,
                                   kReceiverUninstallKey})
        EXPECT_FALSE(RegistryKeyExists(key)) << key;
    EXPECT_FALSE(RegistryKeyExists(kDataTypesKey + "\\Gorvath_skinfile"));
    EXPECT_FALSE(RegistryKeyExists(kProtocolKey));
    EXPECT_EQ(FileText(RecordPath()), "");
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

} // namespace
