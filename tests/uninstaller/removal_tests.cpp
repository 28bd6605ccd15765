// TrazzleUninstall.exe on installations laid out as the installer makes them: the whole
// removal, the receiver's alone, a tampered log, the answer No, and a file in use.
#include "UninstallFixture.h"

#include "BoundedText.h"
#include "MachineRegistrations.h"
#include "Win32Owners.h"

namespace {

// True when part occurs anywhere in text; an empty part is found in every text.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string ProfileText(const std::string& log, const char* section, const std::string& key) {
    char value[512] = "";
    GetPrivateProfileStringA(section, key.c_str(), "<none>", value, sizeof value, log.c_str());
    return value;
}

// All key names of a section in one string, each followed by a bar, as in "a|b|". A null key name
// makes the profile call return the names one after the other, each ended by a null character; a
// section that is empty or not there gives "".
std::string SectionKeys(const std::string& log, const char* section) {
    char keys[4096] = "";
    const DWORD length =
        GetPrivateProfileStringA(section, nullptr, "", keys, sizeof keys, log.c_str());
    // Built with the length, because the names are parted by null characters and a plain C string
    // would end after the first one.
    std::string list(keys, length);
    for (char& c : list)
        if (c == '\0')
            c = '|';
    return list;
}

// The player's file is written after Install, so the log does not know it and the folder that
// holds it cannot be emptied. That is no failure: the box names the folder as not empty and the
// exit code is still 0.
TEST_F(UninstallTest, WholeRemovalLeavesOnlyWhatThePlayerAdded) {
    Install();
    const std::string players = ProductFolder() + "\\MySkin.bmp";
    ASSERT_TRUE(WriteText(players, "the player's own"));

    StartUninstaller("");
    const BoxSeen confirm = Answer(IDYES, "uninstall-confirm.png");
    EXPECT_EQ(confirm.caption, kCaption);
    EXPECT_EQ(confirm.text,
              "Do you want to remove Trazzle for Gorvath and all of its parts from this computer?");
    const BoxSeen done = Answer(IDOK, "uninstall-done.png");
    EXPECT_EQ(done.caption, kCaption);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the text and leaves open what follows the registry values. The one folder
    // counted is the receiver's, as the product folder and the one above it stay.
    EXPECT_EQ(done.text.rfind("Trazzle for Gorvath was removed from this computer.\n\n"
                              "Removed: 6 files, 1 folder, 8 registry values, ", 0),
              0u)
        << done.text;
    EXPECT_TRUE(Contains(done.text, "not empty:\n    " + ProductFolder())) << done.text;
    EXPECT_EQ(ExitCode(), 0u);

    // The product folder stays for the player's file, and so does the level above it.
    ExpectAllGone({ProductFolder(), m_programs / "Orv"});
    EXPECT_EQ(FileText(players), "the player's own");
    // The path ends in ".", which names the game's folder itself: it was there before the
    // installation and has to outlast it.
    EXPECT_TRUE(FileExists(m_game / "."));
    // No program ran: the uninstaller removed the registrations itself (ExpectAllGone).
    EXPECT_EQ(FileText(RecordPath()), "");
    // The uninstaller's own file went through the temporary folder, which is empty again.
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

// Removes one part and checks both directions: what belongs to the receiver is gone, and all the
// rest is still there, on disk, in the registry and in the log.
TEST_F(UninstallTest, ReceiverOnlyRemovesZendrelAndKeepsTheRest) {
    Install();
    StartUninstaller("-productid=Zendrel -silent");
    EXPECT_EQ(EndWithoutBox(), 0u);

    for (const Installed& entry : InstalledEntries()) {
        // The section name tells whose entry it is: "Zendrel Files" starts with "Zendrel " and
        // must be gone, "Trazzle Files" does not and must exist.
        const bool receivers = entry.section.rfind("Zendrel ", 0) == 0;
        EXPECT_EQ(Exists(entry), !receivers) << entry.section << ": " << entry.key;
    }
    EXPECT_FALSE(RegistryKeyExists(kReceiverSetupKey));
    EXPECT_FALSE(RegistryKeyExists(kReceiverUninstallKey));
    EXPECT_TRUE(RegistryKeyExists(kProductSetupKey));
    EXPECT_TRUE(RegistryKeyExists(kProductUninstallKey));
    for (const char* dataType : {"Gorvath_skinfile", "Gorvath_logofile", "Gorvath_vehfile",
                                 "Gorvath_facefile", "Gorvath_uploadlauncher"})
        EXPECT_FALSE(RegistryKeyExists(kDataTypesKey + "\\" + dataType)) << dataType;
    // The downloader's registration is not the receiver's, and no program ran.
    EXPECT_TRUE(RegistryKeyExists(kProtocolCommandKey));
    EXPECT_EQ(FileText(RecordPath()), "");

    // The log keeps the product's part only.
    for (const char* section : {"Zendrel Dirs", "Zendrel Files", "Zendrel Registry Keys",
                                "Zendrel Registry Items", "Dependents"})
        EXPECT_EQ(SectionKeys(LogPath(), section), "") << section;
    // One name and its closing bar: the downloader's command is the only one left in the section,
    // so Zendrel's went with its files.
    EXPECT_EQ(SectionKeys(LogPath(), "Uninstall Command Line"),
              ProductFolder() + "\\OrvDL.exe|");
    EXPECT_EQ(ProfileText(LogPath(), "Trazzle Files", ProductFolder() + "\\Orvfftp.dll"), "");
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

// The second run depends on the log that the first one leaves behind; without a log it would end
// with 1, as RunsThatCannotStartChangeNothing shows. EndWithoutBox waits for the first run's end,
// so the two never overlap.
TEST_F(UninstallTest, WholeRemovalAfterTheReceiversFinishesTheWork) {
    Install();
    StartUninstaller("-productid=Zendrel -silent");
    EXPECT_EQ(EndWithoutBox(), 0u);
    StartUninstaller("-silent");
    EXPECT_EQ(EndWithoutBox(), 0u);
    ExpectAllGone();
    EXPECT_EQ(FileText(RecordPath()), "");
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

// The game's folder, and so Zendrel's, may be writable by every user: a program put in place of
// Zendrel.exe (or of the downloader) is never started by the uninstaller, which runs as
// administrator, and the registrations go all the same.
TEST_F(UninstallTest, ReplacedZendrelInTheGameFolderRunsNoProgram) {
    Install();
    const std::string zendrel = ReceiverFolder() + "\\Zendrel.exe";
    // FALSE lets the copy overwrite the installed Zendrel.exe. The recorder would write its start
    // to RecordPath(), so an empty text there afterwards means that it did not run.
    ASSERT_TRUE(CopyFileA(BuildPath(RECORDER_EXE).c_str(), zendrel.c_str(), FALSE));

    StartUninstaller("-silent");
    EXPECT_EQ(EndWithoutBox(), 0u);
    EXPECT_EQ(FileText(RecordPath()), "");
    ExpectAllGone();
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

// Only what names the logged programs goes: a data type and the link protocol registered for
// programs elsewhere stay as they are.
TEST_F(UninstallTest, RegistrationsOfOtherProgramsStay) {
    Install();
    TestDir elsewhere;
    const std::string otherReceiver = elsewhere / "Zendrel.exe";
    const std::string otherDownloader = elsewhere / "OrvDL.exe";
    // Done after Install, which registers the logged programs: this points the link protocol at a
    // downloader that the log does not name.
    ASSERT_TRUE(WriteProtocolRegistration(otherDownloader.c_str()));
    const std::string skin = kDataTypesKey + "\\Gorvath_skinfile";
    RegistryKeyHandle key;
    // The key is there from Install, so this opens it, and only its Program value is changed to
    // the receiver elsewhere.
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, skin.c_str(), key.Receive()), ERROR_SUCCESS);
    RegSetValueExA(key.Get(), "Program", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(otherReceiver.c_str()),
                   static_cast<DWORD>(otherReceiver.size() + 1));
    key.Close();

    StartUninstaller("-silent");
    EXPECT_EQ(EndWithoutBox(), 0u);
    EXPECT_EQ(ReadRegistryText(skin, "Program"), std::optional<std::string>(otherReceiver));
    EXPECT_EQ(ReadRegistryText(kProtocolCommandKey, ""),
              std::optional<std::string>("\"" + otherDownloader + "\" \"%1\""));
    // This data type still named the logged Zendrel.exe, so it goes while its neighbour stays: the
    // choice is made for each data type, not for all of them together.
    EXPECT_FALSE(RegistryKeyExists(kDataTypesKey + "\\Gorvath_logofile"));
    EXPECT_EQ(FileText(RecordPath()), "");
}

// Adds entries to the log that point outside the product: a file, a path that climbs out, a
// folder, a command, a registry key and a registry value. Each must be named in the last box and
// left as it is, while the genuine entries are still carried out.
TEST_F(UninstallTest, TamperedLogDeletesNothingOutsideTheProduct) {
    Install();
    TestDir outside;
    const std::string victim = outside / "keep.txt";
    const std::string climbed = m_programs / "victim.txt";
    const std::string tool = outside / "tool.exe";
    ASSERT_TRUE(WriteText(victim, "not the product's"));
    ASSERT_TRUE(WriteText(climbed, "not the product's"));
    ASSERT_TRUE(CopyFileA(BuildPath(RECORDER_EXE).c_str(), tool.c_str(), FALSE));
    // Begins with the product folder but leads out of it: from Orv\Trazzle, two steps up end in
    // m_programs, so this names the same file as climbed. The loop below turns the backslashes
    // into slashes, which Windows takes as separators too.
    std::string slashed = ProductFolder() + "\\..\\..\\victim.txt";
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    const std::string outsideKey = "Software\\TrazzleUninstallTest\\Outside";
    // This key holds neither values nor subkeys, so being empty cannot be what saves it; it must
    // stay because of where it lies.
    const std::string emptyKey = "Software\\TrazzleUninstallTest\\Empty";
    RegistryKeyHandle key;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, outsideKey.c_str(), key.Receive()), ERROR_SUCCESS);
    // The size 2 counts the letter and its closing null character.
    RegSetValueExA(key.Get(), "Keep", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, emptyKey.c_str(), key.Receive()), ERROR_SUCCESS);
    key.Close();
    Log("Trazzle Files", victim);
    Log("Zendrel Files", slashed);
    Log("Trazzle Dirs", outside.Path());
    // The key is the program and the value its whole command line; the box is expected to show the
    // command line.
    Log("Uninstall Command Line", tool, tool + " -x");
    Log("Trazzle Registry Keys", emptyKey);
    Log("Zendrel Registry Items", outsideKey + "\\Keep");

    StartUninstaller("");
    Answer(IDYES);
    const BoxSeen done = Answer(IDOK);
    // Entries left alone make the exit code 1, although everything of the product was removed.
    EXPECT_EQ(ExitCode(), 1u);
    EXPECT_TRUE(Contains(done.text, "left alone:")) << done.text;
    for (const std::string& named : {victim, slashed, outside.Path(), tool + " -x", emptyKey,
                                     outsideKey + "\\Keep"})
        EXPECT_TRUE(Contains(done.text + "\n", "\n    " + named + "\n"))
            << named << " in " << done.text;

    EXPECT_EQ(FileText(victim), "not the product's");
    EXPECT_EQ(FileText(climbed), "not the product's");
    EXPECT_TRUE(FileExists(tool));
    EXPECT_TRUE(RegistryKeyExists(emptyKey));
    EXPECT_EQ(ReadRegistryText(outsideKey, "Keep"), std::optional<std::string>("x"));
    EXPECT_FALSE(Contains(FileText(RecordPath()), "tool.exe")); // the outside program never ran
    // Everything of the product went all the same.
    ExpectAllGone();
}

// The log is compared as a whole text, so even a rewrite that kept its entries but changed their
// form would show.
TEST_F(UninstallTest, AnsweringNoChangesNothing) {
    Install();
    const std::string logBefore = FileText(LogPath());
    StartUninstaller("");
    const BoxSeen confirm = Answer(IDNO);
    EXPECT_EQ(confirm.caption, kCaption);
    EXPECT_EQ(EndWithoutBox(), 1u);

    for (const Installed& entry : InstalledEntries())
        EXPECT_TRUE(Exists(entry)) << entry.section << ": " << entry.key;
    EXPECT_TRUE(RegistryKeyExists(kDataTypesKey + "\\Gorvath_skinfile"));
    EXPECT_EQ(FileText(LogPath()), logBefore);
    EXPECT_EQ(FileText(RecordPath()), "");
    // Read at once, without the wait of TempFilesLeft: after the answer No there must be no
    // temporary file that still has to vanish.
    EXPECT_EQ(m_temp.Files(), std::vector<std::string>{});
}

// One locked file must not stop the rest: the other files go, the box gives the reason, and the
// exit code 1 tells that work is left.
TEST_F(UninstallTest, FileInUseIsListedAndKeptInTheLog) {
    Install();
    const std::string library = ProductFolder() + "\\Orvfftp.dll";
    // Open without share-delete, as a running program holds its file.
    FileHandle held(CreateFileA(library.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The handle stays open to the end of the test body, so the file is held during the whole run
    // and the checks, and is released before the fixture is torn down.
    ASSERT_TRUE(held.IsValid());

    StartUninstaller("");
    Answer(IDYES);
    const BoxSeen done = Answer(IDOK);
    EXPECT_EQ(ExitCode(), 1u);
    EXPECT_EQ(done.text.rfind("Trazzle for Gorvath was removed only in part.", 0), 0u) << done.text;
    EXPECT_TRUE(Contains(done.text, "These could not be removed:\n    " + library + " (in use)"))
        << done.text;

    EXPECT_TRUE(FileExists(library));
    EXPECT_FALSE(FileExists(ProductFolder() + "\\OrvDL.exe"));
    EXPECT_FALSE(FileExists(ReceiverFolder() + "\\Zendrel.exe"));
    // The log stays with what is left, so that a later run can finish the work.
    EXPECT_EQ(ProfileText(LogPath(), "Trazzle Files", library), "");
    EXPECT_EQ(ProfileText(LogPath(), "Trazzle Files", ProductFolder() + "\\OrvDL.exe"), "<none>");
    EXPECT_EQ(SectionKeys(LogPath(), "Zendrel Files"), "");
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
}

// One run that must be refused before it changes anything; each ends with exit code 1.
struct RefusedRun {
    const char* label;
    const char* arguments;
    // The log is deleted before this run and written back after it.
    bool withoutLog;
    const char* text; // the box's text; "%s" stands for the product folder; null: no box
};

// A value of 260 characters: cut to 259, it would be "Zendrel" and blanks.
const std::string kOverlongQuoted = "-productid=\"Zendrel" + std::string(253, ' ') + "\"";
// The same overlong value in a silent run: no box may appear, so the exit code alone reports the
// refusal.
const std::string kOverlongSilent = "-silent " + kOverlongQuoted;

// Holds pointers into the two strings above. They must stay defined before this table, since
// objects of one source file are initialized in the order of their definition.
const RefusedRun kRefusedRuns[] = {
    {"unknown product id", "-productid=Orvish", false,
     "\"Orvish\" is not a part of Trazzle for Gorvath. Nothing was removed."},
    {"a value longer than 259 characters", kOverlongQuoted.c_str(), false,
     "The command line holds a value longer than 259 characters. Nothing was removed."},
    {"a value longer than 259 characters, silent", kOverlongSilent.c_str(), false,
     nullptr},
    {"unknown product id, silent", "-silent -productid=Orvish", false, nullptr},
    {"log missing", "", true,
     "Trazzle for Gorvath cannot be removed: its install log \"%s\\TrazzleInstall.inf\" is "
     "missing or cannot be read. Nothing was removed."},
    {"log missing, receiver only, silent", "-productid=Zendrel -silent", true, nullptr},
};

// All rows share one installation, so each run must leave it whole for the next one. The checks
// after each run cover this, and a failure names its row through the trace label.
TEST_F(UninstallTest, RunsThatCannotStartChangeNothing) {
    Install();
    // Kept in memory so that rows without a log can put back the same text.
    const std::string log = FileText(LogPath());
    for (const RefusedRun& c : kRefusedRuns) {
        SCOPED_TRACE(c.label);
        if (c.withoutLog) {
            ASSERT_TRUE(DeleteFileA(LogPath().c_str()));
        }
        StartUninstaller(c.arguments);
        if (c.text != nullptr) {
            std::string expected = c.text;
            // Only some texts hold the mark; its two characters give way to the product folder,
            // and the other texts are compared as they stand.
            const size_t mark = expected.find("%s");
            if (mark != std::string::npos)
                expected.replace(mark, 2, ProductFolder());
            const BoxSeen box = Answer(IDOK);
            EXPECT_EQ(box.caption, kCaption);
            // Letter case is ignored, so the box may show the folder's path in another case than
            // ProductFolder() gives it.
            EXPECT_TRUE(EqualsNoCase(box.text.c_str(), expected.c_str())) << box.text;
        }
        EXPECT_EQ(EndWithoutBox(), 1u);
        // The log's own path is excused, because rows without a log have just deleted it.
        for (const Installed& entry : InstalledEntries())
            EXPECT_TRUE(Exists(entry) || entry.key == LogPath()) << entry.key;
        EXPECT_TRUE(RegistryKeyExists(kDataTypesKey + "\\Gorvath_skinfile"));
        if (c.withoutLog) {
            // A failure here ends the test, as the rows that follow need the log.
            ASSERT_TRUE(WriteText(LogPath(), log));
        }
    }
}

} // namespace
