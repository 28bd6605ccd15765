// From the exchange into the game: OrvDL hands a received skin to the real Zendrel, registered
// the way the installer registers it, and Zendrel installs it; Remove takes off what it wrote.
#include "OrvDLFixture.h"

#include "ListViewDriver.h"
#include "ResourceIds.h"
#include "Win32Owners.h"

#include <algorithm>

namespace {

struct CaptionSearch {
    const char* caption;
    HWND found = nullptr;
};

BOOL CALLBACK FindByCaption(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<CaptionSearch*>(parameter);
    if (IsWindowVisible(window) && WindowClass(window) == kDialogClass &&
        WindowCaption(window) == search->caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Polls until done() holds or the deadline passes; false at the deadline.
template <class Done> bool PollUntil(Done done) {
    EventHandle never(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    DWORD start = GetTickCount();
    bool reached = done();
    while (!reached && GetTickCount() - start < kDefaultWaitMs) {
        WaitForSingleObject(never.Get(), 20);
        reached = done();
    }
    return reached;
}

// A box of any process (Zendrel is started by OrvDL, not by the test).
HWND WaitForAnyBox(const char* caption) {
    CaptionSearch search{caption};
    PollUntil([&] {
        EnumWindows(FindByCaption, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
}

class ZendrelHandOverTest : public OrvDLTest {
protected:
    // Runs Zendrel with arguments and waits for its end (registration shows nothing).
    void RunZendrel(const char* arguments) {
        ProgramRun zendrel;
        ASSERT_TRUE(zendrel.Start(BuildPath(ZENDREL_EXE), arguments));
        DWORD code = 1;
        ASSERT_TRUE(zendrel.WaitForExit(&code));
        EXPECT_EQ(code, 0u);
    }

    TestDir m_game;
    ScopedRegistryValue m_gamePath =
        ScopedRegistryValue::Text("SOFTWARE\\Kelbrin\\Gorvath", "Path", m_game.Path());
    ScopedRegistryValue m_library = ScopedRegistryValue::Text("Software\\Quenlar\\Setup\\Trazzle",
                                                              "Directory", BuildPath(ORVFFTP_DIR));
    ScopedKeyRemoval m_registrations{kDataTypesKey};

    // Installs a file through the real Zendrel from a link, as the player would.
    void InstallThroughALink(const std::string& link) {
        Start("\"orvdl:" + link + "\"");
        AnswerConsent(IDYES);
        HWND box = WaitForAnyBox("Success");
        ASSERT_NE(box, nullptr) << "Zendrel showed no success box";
        ASSERT_TRUE(PressButton(box, IDOK));
        ExpectExit(0);
    }
};

} // namespace

TEST_F(ZendrelHandOverTest, ReceivedSkinIsInstalledInTheGame) {
    RunZendrel("-register");
    const std::string skin = "a skin of 12 bytes";
    // A name with '-' and blanks: the paths Zendrel reads must hold neither.
    Publish("red-car skin.ozf", GzipArchive({{"redcar.bmp", skin}}), "Gorvath_skinfile");
    Start("\"orvdl:red-car%20skin.ozf\"");
    AnswerConsent(IDYES);

    // OrvDL waits for Zendrel's end before it ends.
    HWND box = WaitForAnyBox("Success");
    ASSERT_NE(box, nullptr) << "Zendrel showed no success box";
    EXPECT_EQ(MessageBoxText(box), "The file was installed successfully!");
    ASSERT_TRUE(PressButton(box, IDOK));
    EXPECT_TRUE(PollUntil([&] { return !IsWindow(box); }));
    ExpectExit(0);
    EXPECT_EQ(ReadBytes(m_game / "skins\\redcar.bmp"),
              std::vector<unsigned char>(skin.begin(), skin.end()));
    EXPECT_EQ(DownloadedFiles(), (std::vector<std::string>{"Installed.txt", "red_car_skin.ozf",
                                                           "red_car_skin.ozf.inf"}));
    RunZendrel("-unregister");
}

// Zendrel ends with 0 whatever became of the file; its receipt tells OrvDL that the player kept
// the skin already in the game, and nothing is remembered as installed.
TEST_F(ZendrelHandOverTest, ASkinThePlayerDidNotLetReplaceIsNotRememberedAsInstalled) {
    RunZendrel("-register");
    ASSERT_TRUE(CreateDirectoryA((m_game / "skins").c_str(), nullptr));
    const std::string old = "the skin already there";
    ASSERT_TRUE(WriteText(m_game / "skins\\redcar.bmp", old));
    Publish("red-car skin.ozf", GzipArchive({{"redcar.bmp", "a newer skin"}}), "Gorvath_skinfile");
    Start("\"orvdl:red-car%20skin.ozf\"");
    AnswerConsent(IDYES);

    HWND question = WaitForAnyBox("File was not copied.");
    ASSERT_NE(question, nullptr) << "Zendrel asked nothing";
    ASSERT_TRUE(PressButton(question, IDNO));
    ExpectExit(1);
    EXPECT_EQ(ReadBytes(m_game / "skins\\redcar.bmp"),
              std::vector<unsigned char>(old.begin(), old.end()));
    const std::vector<std::string> files = DownloadedFiles();
    EXPECT_EQ(std::find(files.begin(), files.end(), "Installed.txt"), files.end());
    for (const std::string& file : files)
        EXPECT_EQ(file.find(".result"), std::string::npos) << file;
    RunZendrel("-unregister");
}


// Remove deletes what Zendrel's install of the file wrote, after a question that names it, and
// keeps what was changed since and what the install did not write; the file is then no longer
// marked nor remembered.
TEST_F(ZendrelHandOverTest, RemoveDeletesWhatTheInstallWrote) {
    RunZendrel("-register");
    Publish("red.ozf", GzipArchive({{"red.bmp", "red pixels"}, {"red.txt", "about red"},
                                    {"red2.bmp", "more red"}}),
            "Gorvath_skinfile");
    Publish("blue.ozf", GzipArchive({{"blue.bmp", "blue pixels"}}), "Gorvath_skinfile");
    InstallThroughALink("red.ozf");
    const std::string skins = m_game / "skins";
    ASSERT_TRUE(FileExists(skins + "\\red.bmp"));
    ASSERT_TRUE(WriteText(skins + "\\red.txt", "about red, with my notes"));
    ASSERT_TRUE(WriteText(skins + "\\mine.bmp", "the player's own"));
    // As a member's read-only attribute would leave it.
    ASSERT_TRUE(SetFileAttributesA((skins + "\\red2.bmp").c_str(), FILE_ATTRIBUTE_READONLY));

    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    HWND files = GetDlgItem(window, IDC_BROWSER_FILES);
    ASSERT_EQ(ListViewRows(files, 7).at(1).at(6), "installed");
    ASSERT_TRUE(SelectListViewItem(files, 0));
    EXPECT_FALSE(IsControlEnabled(window, IDC_BROWSER_REMOVE)) << "blue is not installed";
    ASSERT_TRUE(SelectListViewItem(files, 1));
    ASSERT_TRUE(IsControlEnabled(window, IDC_BROWSER_REMOVE));

    // No: nothing changes.
    ASSERT_TRUE(PressButton(window, IDC_BROWSER_REMOVE));
    const std::string question =
        "Remove \"red\"?\n\n2 files its install wrote in " + skins + "\\ are deleted. Kept, as "
        "changed since the install: the file " + skins + "\\red.txt.";
    EXPECT_EQ(AnswerConsent(IDNO), question);
    EXPECT_TRUE(FileExists(skins + "\\red.bmp"));
    EXPECT_TRUE(InstalledRecord("red.ozf").has_value());

    ASSERT_TRUE(PressButton(window, IDC_BROWSER_REMOVE));
    EXPECT_EQ(AnswerConsent(IDYES), question);
    EXPECT_TRUE(WaitUntil([&] { return ListViewRows(files, 7).at(1).at(6).empty(); }));
    EXPECT_EQ(ControlText(window, IDC_BROWSER_STATUS),
              "\"red\" was removed. Kept, as changed since the install: the file " + skins +
                  "\\red.txt.");
    EXPECT_FALSE(FileExists(skins + "\\red.bmp"));
    EXPECT_FALSE(FileExists(skins + "\\red2.bmp"));
    EXPECT_TRUE(FileExists(skins + "\\red.txt"));
    EXPECT_TRUE(FileExists(skins + "\\mine.bmp"));
    EXPECT_FALSE(InstalledRecord("red.ozf").has_value());
    EXPECT_EQ(DownloadedFiles(), std::vector<std::string>{"Installed.txt"});
    EXPECT_FALSE(IsControlEnabled(window, IDC_BROWSER_REMOVE));
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);
    RunZendrel("-unregister");
}

// A file of the install that cannot be deleted is named, and the file stays installed; a removal
// whose record of the install is gone removes nothing.
TEST_F(ZendrelHandOverTest, RemoveThatFailsNamesTheFileAndKeepsTheEntry) {
    RunZendrel("-register");
    Publish("red.ozf", GzipArchive({{"red.bmp", "red pixels"}, {"red2.bmp", "more red"}}),
            "Gorvath_skinfile");
    InstallThroughALink("red.ozf");
    const std::string held = m_game / "skins\\red2.bmp";
    FileHandle holder(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.IsValid());

    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    HWND files = GetDlgItem(window, IDC_BROWSER_FILES);
    ASSERT_TRUE(SelectListViewItem(files, 0));
    ASSERT_TRUE(PressButton(window, IDC_BROWSER_REMOVE));
    AnswerConsent(IDYES);
    HWND box = m_run.WaitForWindow(kDialogClass, "Trazzle Download");
    ASSERT_NE(box, nullptr);
    const std::string text = MessageBoxText(box);
    EXPECT_EQ(text.substr(0, ("The file " + held + " could not be removed (").size()),
              "The file " + held + " could not be removed (");
    EXPECT_EQ(text.substr(text.size() - std::string("\"red\" stays installed.").size()),
              "\"red\" stays installed.");
    ASSERT_TRUE(PressButton(box, IDOK));
    EXPECT_TRUE(m_run.WaitUntilGone(box));
    EXPECT_EQ(ListViewRows(files, 7).at(0).at(6), "installed");
    EXPECT_TRUE(InstalledRecord("red.ozf").has_value());
    holder.Close();

    // The archive kept is no longer the one installed: nothing is removed.
    ASSERT_TRUE(WriteText(m_downloads / "red.ozf", "not the archive installed"));
    ASSERT_TRUE(PressButton(window, IDC_BROWSER_REMOVE));
    ExpectBox("The archive that installed \"red\" (" + (m_downloads / "red.ozf") +
              ") is no longer as it was installed, so what its install wrote is not known: "
              "nothing was removed.");
    EXPECT_TRUE(FileExists(held));
    EXPECT_TRUE(InstalledRecord("red.ozf").has_value());
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);
    RunZendrel("-unregister");
}
