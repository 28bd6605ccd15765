// The product's installer, as built: a silent installation checked file by file, line by line
// in the install log and value by value in the registry, the registrations of Zendrel and the
// downloader among them.
#include "QuillopFixture.h"

#include "DownloaderRegistryLayout.h"
#include "LogText.h"

#include <algorithm>

namespace {

const std::string kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class SilentInstallTest : public QuillopTest {
protected:
    // The key levels a first installation creates under a section, parents first: those of
    // levels that are not there before the installation.
    static void AddMissingLevels(std::vector<std::string>& lines, const std::string& key) {
        std::string level;
        size_t start = 0;
        for (;;) {
            size_t end = key.find('\\', start);
            level = key.substr(0, end);
            if (!RegistryKeyExists(level))
                lines.push_back(level + "=");
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    // What a first installation writes into the log, in order, given the keys as they are now.
    std::vector<std::string> ExpectedFirstLog() const {
        const std::string p = ProductFolder();
        const std::string r = ReceiverFolder();
        std::vector<std::string> lines = {
            "[Trazzle Dirs]",
            p + "=",
            "[Trazzle Files]",
            p + "\\TrazzleInstall.inf=",
            p + "\\TrazzleUninstall.exe=",
            p + "\\Orvfftp.dll=",
            p + "\\OrvDL.exe=",
            p + "\\ReadMe.txt=",
            "[Uninstall Command Line]",
            r + "\\Zendrel.exe=" + r + "\\Zendrel.exe -unregister",
            p + "\\OrvDL.exe=" + p + "\\OrvDL.exe -unregister",
            "[Zendrel Dirs]",
            r + "=",
            "[Zendrel Files]",
            r + "\\Zendrel.exe=",
            "[Trazzle Registry Keys]",
        };
        AddMissingLevels(lines, kProductSetupKey);
        lines.push_back(kProductUninstallKey + "=");
        lines.push_back("[Trazzle Registry Items]");
        lines.push_back(kProductSetupKey + "\\Directory=");
        lines.push_back(kProductSetupKey + "\\Full Name=");
        lines.push_back(kProductUninstallKey + "\\DisplayName=");
        lines.push_back(kProductUninstallKey + "\\UninstallString=");
        lines.push_back("[Zendrel Registry Keys]");
        lines.push_back(kReceiverSetupKey + "=");
        lines.push_back(kReceiverUninstallKey + "=");
        lines.push_back("[Zendrel Registry Items]");
        lines.push_back(kReceiverSetupKey + "\\Directory=");
        lines.push_back(kReceiverSetupKey + "\\Full Name=");
        lines.push_back(kReceiverUninstallKey + "\\DisplayName=");
        lines.push_back(kReceiverUninstallKey + "\\UninstallString=");
        lines.push_back("[Dependents]");
        lines.push_back("Zendrel=");
        return lines;
    }

    // Waits until the link protocol that the installer writes for OrvDL names the installed one.
    bool WaitForDownloaderRegistration() const {
        // Built by appending: a concatenation starting at a literal trips a false -Wrestrict.
        std::string expected = "\"";
        expected += ProductFolder();
        expected += "\\OrvDL.exe\" \"%1\"";
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 60000) {
            std::optional<std::string> command =
                ReadRegistryText("Software\\Classes\\orvdl\\shell\\open\\command", "");
            if (command && EqualsIgnoringCase(*command, expected))
                return true;
            Sleep(50); // poll interval of the deadline wait
        }
        return false;
    }

    // Waits until the downloader's registry names the installed Zendrel for its last data type
    // (written by the installer itself).
    bool WaitForZendrelRegistrations() const {
        std::string key = std::string(orvfftp::kFileDataTypesKey) + "\\Gorvath_uploadlauncher";
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 60000) {
            std::optional<std::string> program = ReadRegistryText(key, orvfftp::kProgramValue);
            if (program && EqualsIgnoringCase(*program, ReceiverFolder() + "\\Zendrel.exe"))
                return true;
            Sleep(50); // poll interval of the deadline wait
        }
        return false;
    }
};

TEST_F(SilentInstallTest, FirstInstallationWritesEveryFileLogEntryAndRegistryValue) {
    std::vector<std::string> expectedLog = ExpectedFirstLog();
    InstallSilently(QuillopPath());

    const std::string p = ProductFolder();
    const std::string r = ReceiverFolder();
    struct Installed {
        std::string path;
        const char* builtFrom;
    };
    const Installed files[] = {
        {p + "\\TrazzleUninstall.exe", UNINSTALLER_EXE},
        {p + "\\Orvfftp.dll", ORVFFTP_DLL},
        {r + "\\Zendrel.exe", ZENDREL_EXE},
        {p + "\\OrvDL.exe", ORVDL_EXE},
        {p + "\\ReadMe.txt", README_TXT},
    };
    for (const Installed& file : files) {
        SCOPED_TRACE(file.path);
        std::vector<unsigned char> built = ReadBytes(BuiltFile(file.builtFrom));
        ASSERT_FALSE(built.empty());
        EXPECT_TRUE(ReadBytes(file.path) == built) << "not the built file's bytes";
    }

    EXPECT_EQ(FileLines(p + "\\TrazzleInstall.inf"), expectedLog);

    struct Value {
        const std::string& key;
        const char* name;
        std::string data;
    };
    const std::string uninstaller = "\"" + p + "\\TrazzleUninstall.exe\"";
    const Value values[] = {
        {kProductSetupKey, "Directory", p},
        {kProductSetupKey, "Full Name", "Trazzle"},
        {kProductUninstallKey, "DisplayName", "Trazzle"},
        {kProductUninstallKey, "UninstallString", uninstaller},
        {kReceiverSetupKey, "Directory", r},
        {kReceiverSetupKey, "Full Name", "Trazzle for Gorvath"},
        {kReceiverUninstallKey, "DisplayName", "Trazzle for Gorvath"},
        {kReceiverUninstallKey, "UninstallString", uninstaller + " -productid=Zendrel"},
    };
    for (const Value& value : values) {
        SCOPED_TRACE(value.key + "\\" + value.name);
        EXPECT_EQ(ReadRegistryText(value.key, value.name), std::optional<std::string>(value.data));
    }

    // The registrations that OrvDL -register and Zendrel -register would make, written by the
    // installer for the installed files.
    EXPECT_TRUE(WaitForDownloaderRegistration());
    EXPECT_TRUE(WaitForZendrelRegistrations());
    for (const char* type : {"Gorvath_skinfile", "Gorvath_logofile", "Gorvath_vehfile",
                             "Gorvath_facefile", "Gorvath_uploadlauncher"}) {
        SCOPED_TRACE(type);
        std::optional<std::string> program = ReadRegistryText(
            std::string(orvfftp::kFileDataTypesKey) + "\\" + type, orvfftp::kProgramValue);
        ASSERT_TRUE(program.has_value());
        EXPECT_TRUE(EqualsIgnoringCase(*program, r + "\\Zendrel.exe")) << *program;
    }
}

TEST_F(SilentInstallTest, ReinstallationAddsNothingToTheLog) {
    InstallSilently(QuillopPath());
    ASSERT_TRUE(WaitForZendrelRegistrations());
    ASSERT_TRUE(WaitUntilFree(ReceiverFolder() + "\\Zendrel.exe"));
    ASSERT_TRUE(WaitUntilFree(ProductFolder() + "\\OrvDL.exe"));
    const std::string log = ProductFolder() + "\\TrazzleInstall.inf";
    std::string first = FileText(log);
    ASSERT_FALSE(first.empty());

    InstallSilently(QuillopPath());
    EXPECT_EQ(FileText(log), first);
    EXPECT_EQ(ReadRegistryText(kProductSetupKey, "Directory"),
              std::optional<std::string>(ProductFolder()));
    EXPECT_TRUE(ReadBytes(ReceiverFolder() + "\\Zendrel.exe") == ReadBytes(BuiltFile(ZENDREL_EXE)));
}

// The log written once at the end is the file that the profile-string writes of the same
// entries make: an installation stopped right before its log is written, its journal replayed
// through those writes, against a whole installation of the same machine into other folders.
TEST_F(SilentInstallTest, TheLogIsTheFileTheProfileWritesOfItsEntriesMake) {
    TestDir otherGame;
    const std::string stoppedProduct = Lower(m_root / "Stopped Product");
    const std::string stoppedReceiver = Lower(otherGame.Path()) + "\\Orv";
    SetEnvironmentVariableA("QUILLOP_TEST_STOP", "before-log");
    DWORD exitCode = 0;
    const std::vector<BoxSeen> boxes =
        RunToEnd(QuillopPath(),
                 "-silent -trazzledir=\"" + stoppedProduct + "\" -receivedir=\"" +
                     otherGame.Path() + "\"",
                 &exitCode);
    SetEnvironmentVariableA("QUILLOP_TEST_STOP", nullptr);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(exitCode, 86u);
    const std::string stoppedLog = stoppedProduct + "\\TrazzleInstall.inf";
    ASSERT_FALSE(FileExists(stoppedLog));
    const std::string journal = FileText(stoppedLog + ".journal");
    const std::vector<InstallLogJournalEntry> entries =
        ReadInstallLogJournal(journal.data(), journal.size());
    ASSERT_GT(entries.size(), 20u);

    // The old way: every entry through the profile function, folders renamed to the other run's.
    const auto renamed = [&](std::string text) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{stoppedProduct, ProductFolder()},
                                       {stoppedReceiver, ReceiverFolder()}})
            for (size_t at = text.find(from); at != std::string::npos;
                 at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        return text;
    };
    const std::string replayed = m_scratch / "replayed.inf";
    for (const InstallLogJournalEntry& e : entries)
        WritePrivateProfileStringA(e.section.c_str(), renamed(e.key).c_str(),
                                   renamed(e.value).c_str(), replayed.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, replayed.c_str());
    // The machine as it was: the keys that the stopped run made go again, deepest first.
    std::vector<std::string> madeKeys;
    for (const InstallLogJournalEntry& e : entries)
        if (e.section.find("Registry Keys") != std::string::npos)
            madeKeys.push_back(e.key);
    std::reverse(madeKeys.begin(), madeKeys.end());
    for (const std::string& key : madeKeys)
        DeleteRegistryTree(key);
    ASSERT_FALSE(RegistryKeyExists(kProductSetupKey));

    InstallSilently(QuillopPath());
    const std::string log = ProductFolder() + "\\TrazzleInstall.inf";
    EXPECT_EQ(FileText(log), FileText(replayed));
    EXPECT_FALSE(FileExists(log + ".journal"));
    EXPECT_TRUE(WaitForZendrelRegistrations());
}

} // namespace
