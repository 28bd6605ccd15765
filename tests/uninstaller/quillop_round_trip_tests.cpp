// The product's installer and uninstaller together: a silent installation with the real
// Quillop.exe, then TrazzleUninstall.exe, and the machine is as it was, but for a file the
// player added and a newer file that the installer kept.
#include "UninstallFixture.h"

#include "BoundedText.h"
#include "Win32Owners.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstring>

namespace {

// The full path of the program file of process id; empty when it cannot be read.
std::string ProgramOf(DWORD id) {
    FileHandle modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id));
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    if (!modules.IsValid() || !Module32First(modules.Get(), &module))
        return std::string();
    return module.szExePath;
}

// Waits for the end of every running process started from the file program (other tests may
// run programs of the same name elsewhere); false at the deadline.
bool WaitForProcessesOf(const std::string& program, DWORD timeoutMs) {
    const char* name = std::strrchr(program.c_str(), '\\');
    name = name ? name + 1 : program.c_str();
    const DWORD start = GetTickCount();
    for (;;) {
        FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot.IsValid())
            return false;
        PROCESSENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        DWORD found = 0;
        for (BOOL more = Process32First(snapshot.Get(), &entry); more && found == 0;
             more = Process32Next(snapshot.Get(), &entry)) {
            const char* base = std::strrchr(entry.szExeFile, '\\');
            if (EqualsNoCase(base ? base + 1 : entry.szExeFile, name) &&
                EqualsNoCase(ProgramOf(entry.th32ProcessID).c_str(), program.c_str()))
                found = entry.th32ProcessID;
        }
        if (found == 0)
            return true;
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        FileHandle process(OpenProcess(SYNCHRONIZE, FALSE, found));
        if (process.IsValid())
            WaitForSingleObject(process.Get(), timeoutMs - spent);
    }
}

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
    // The install commands it started have ended.
    ASSERT_TRUE(WaitForProcessesOf(ReceiverFolder() + "\\Zendrel.exe", 120000));
    ASSERT_TRUE(WaitForProcessesOf(newer, 120000));
    ASSERT_TRUE(FileExists(LogPath()));
    ASSERT_TRUE(FileExists(ReceiverFolder() + "\\Zendrel.exe"));
    ASSERT_TRUE(RegistryKeyExists(kDataTypesKey + "\\Gorvath_skinfile"));
    ASSERT_EQ(FileText(RecordPath()), "OrvDL.exe -register library=there\n");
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
    EXPECT_EQ(FileText(RecordPath()),
              "OrvDL.exe -register library=there\nOrvDL.exe -unregister library=there\n");
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

} // namespace
