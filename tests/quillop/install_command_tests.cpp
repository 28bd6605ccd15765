// Install and uninstall commands of members other than Zendrel and the downloader, through the
// real installer and uninstaller: a recorder program, which appends its file name and command line
// to the file that TRAZZLE_UNINSTALL_RECORD names, shows what each of them started.
#include "QuillopFixture.h"

#include <algorithm>

namespace {

class InstallCommandTest : public QuillopTest {
protected:
    InstallCommandTest() {
        m_record = m_scratch / "commands.txt";
        SetEnvironmentVariableA("TRAZZLE_UNINSTALL_RECORD", m_record.c_str());
    }
    ~InstallCommandTest() override { SetEnvironmentVariableA("TRAZZLE_UNINSTALL_RECORD", nullptr); }

    // An installer of the uninstaller and the recorder stored under toolName.
    std::string Installer(const std::string& toolName, const std::string& toolSource) {
        const std::string installer = m_scratch / "Tool.exe.setup.exe";
        EXPECT_TRUE(MakeInstaller(installer,
                                  {{"[TRAZZLE]\\TrazzleUninstall.exe", BuiltFile(UNINSTALLER_EXE)},
                                   {toolName, toolSource}},
                                  m_scratch.Path()));
        return installer;
    }
    std::vector<std::string> Recorded() const {
        return FileText(m_record).empty() ? std::vector<std::string>{} : FileLines(m_record);
    }
    std::vector<std::string> Log() const { return FileLines(m_productFolder + "\\TrazzleInstall.inf"); }
    static bool Contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The uninstaller of the installation, run with its boxes answered; its last box's text.
    std::string Uninstall(DWORD* exitCode) {
        const std::vector<BoxSeen> boxes =
            RunToEnd(m_productFolder + "\\TrazzleUninstall.exe", "", exitCode);
        return boxes.empty() ? std::string() : boxes.back().text;
    }

    std::string m_record;
};

TEST_F(InstallCommandTest, ProductProgramRunsWithItsInstallAndUninstallArguments) {
    InstallSilently(Installer("[TRAZZLE][InstCmd=-setup][UninstCmd=-remove]\\Tool.exe",
                              BuiltFile(RECORDER_EXE)));
    const std::string tool = ProductFolder() + "\\Tool.exe";
    // Started by its full path with the argument of its tag, and waited for: its line is there
    // when the installer has ended.
    EXPECT_EQ(Recorded(), std::vector<std::string>{"Tool.exe -setup library=gone"});
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Contains(log, tool + "=" + tool + " -remove"));
    EXPECT_FALSE(Contains(log, "[Install Commands Not Run]"));

    DWORD code = 1;
    const std::string last = Uninstall(&code);
    EXPECT_EQ(code, 0u) << last;
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"Tool.exe -setup library=gone",
                                                    "Tool.exe -remove library=gone"}));
    EXPECT_EQ(GetFileAttributesA(tool.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(InstallCommandTest, KeptNewerFileIsNotStartedAndTheSilentRunSaysSo) {
    // The recorder is there already with a higher version than the member (Zendrel's own file
    // under another name): the installer keeps it, and it is not the file it installed.
    ASSERT_TRUE(CreateDirectoryA(m_productFolder.c_str(), nullptr));
    const std::string tool = ProductFolder() + "\\Tool.exe";
    ASSERT_TRUE(CopyFileA(BuiltFile(RECORDER_EXE).c_str(), tool.c_str(), TRUE));
    const std::string installer =
        Installer("[TRAZZLE][InstCmd=-setup]\\Tool.exe", BuiltFile(ZENDREL_EXE));
    DWORD code = 0;
    const std::vector<BoxSeen> boxes = RunToEnd(installer, "-silent " + ProductSwitch(), &code);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(Recorded(), std::vector<std::string>{});
    const std::vector<std::string> log = Log();
    const auto section = std::find(log.begin(), log.end(), "[Install Commands Not Run]");
    ASSERT_NE(section, log.end());
    ASSERT_NE(section + 1, log.end());
    EXPECT_EQ((section + 1)->rfind(tool + "=-setup (", 0), 0u) << *(section + 1);
}

TEST_F(InstallCommandTest, ReceiverProgramIsNeverStartedByTheUninstaller) {
    InstallSilently(Installer("[RECEIVE][UninstCmd=-remove]\\Tool.exe", BuiltFile(RECORDER_EXE)));
    const std::string tool = ReceiverFolder() + "\\Tool.exe";
    std::vector<std::string> log = Log();
    for (std::string& line : log)
        line = Lower(line);
    EXPECT_TRUE(Contains(log, Lower(tool) + "=" + Lower(tool) + " -remove"));
    // A player puts another program in its place in the game's folder.
    ASSERT_TRUE(CopyFileA(BuiltFile(RECORDER_EXE).c_str(), tool.c_str(), FALSE));
    std::vector<unsigned char> bytes = ReadBytes(tool);
    bytes.push_back(0);
    ASSERT_TRUE(WriteBytes(tool, bytes));

    DWORD code = 0;
    const std::string last = Uninstall(&code);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(Recorded(), std::vector<std::string>{});
    const size_t listed = last.find("These uninstall commands were not run:");
    ASSERT_NE(listed, std::string::npos) << last;
    EXPECT_NE(Lower(last).find(Lower(tool) + " -remove (in the game's folder", listed),
              std::string::npos)
        << last;
}

} // namespace
