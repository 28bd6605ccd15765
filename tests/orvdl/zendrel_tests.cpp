// From the exchange into the game: OrvDL hands a received skin to the real Zendrel, registered
// the way the installer registers it, and Zendrel installs it.
#include "OrvDLFixture.h"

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
