// The wizard's frame and pages as the player meets them: the sign-in before the frame shows, the
// page cycle with Next and Back and each page's button states, Quit and Close.
#include "WizardFixture.h"

namespace {

constexpr const char* kSkinDescription =
    "Skins are used to give your Tarvek a customized look.  The wrap around the model to give it "
    "the look and feel you desire.";
constexpr const char* kVehDescription =
    "VEH, or Vehicle files are custom vehicle setups that users can create for their TARVEKS.  "
    "This allow people to trade the best setups for different types of battle.  Arm your "
    "friends, foes, and neighbors.";
constexpr const char* kSkinInstruction = "Choose the location of the Skin you wish to upload.";
constexpr const char* kFaceInstruction = "Choose the location of the Face you wish to upload.";
constexpr const char* kVehInstruction =
    "Choose the location of the Vehicle setup (veh) you wish to upload.";

using FrameTest = UploadWizardTest;

// Next and Back of the frame on the page on show.
void ExpectNextBack(HWND frame, bool next, bool back) {
    EXPECT_EQ(IsControlEnabled(frame, kNext), next) << "Next";
    EXPECT_EQ(IsControlEnabled(frame, kBack), back) << "Back";
}

TEST_F(FrameTest, SignInComesBeforeTheFrame) {
    Start("");
    HWND dialog = WaitForDialogWith(m_run, kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(dialog, nullptr);
    Screenshot(dialog, "sign-in");
    // The frame exists, still hidden, and owns the sign-in dialog.
    std::vector<HWND> frames;
    for (HWND window : m_run.Windows(kDialogClass)) {
        if (GetDlgItem(window, kQuit) != nullptr)
            frames.push_back(window);
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(IsWindowVisible(frames[0]));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), frames[0]);
    // The program's main window stays in the background, minimised.
    std::vector<HWND> main = m_run.Windows("Orvupload_receiver");
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(WindowCaption(main[0]), "Gorvath Swap");
    EXPECT_TRUE(IsIconic(main[0]));
    // Cancel ends the program; no page can be used.
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    ASSERT_TRUE(m_run.WaitUntilGone(dialog));
    ExpectEndWithoutBox(18);
}

// The main window hands every message it does not handle itself to the default procedure with
// its whole wParam: a text buffer of more than 65535 bytes still gets the whole caption, where a
// wParam cut to 16 bits would cut it to a few characters.
TEST_F(FrameTest, MainWindowPassesTheWholeWParamOn) {
    Start("");
    HWND dialog = WaitForDialogWith(m_run, kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(dialog, nullptr);
    std::vector<HWND> main = m_run.Windows("Orvupload_receiver");
    ASSERT_EQ(main.size(), 1u);
    const WPARAM size = 0x10000 + 6; // 6 when cut to its low 16 bits
    std::vector<char> text(size, '\0');
    DWORD_PTR copied = 0;
    ASSERT_TRUE(SendMessageTimeoutA(main[0], WM_GETTEXT, size,
                                    reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                                    kDefaultWaitMs, &copied));
    EXPECT_STREQ(text.data(), "Gorvath Swap");
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    ASSERT_TRUE(m_run.WaitUntilGone(dialog));
    ExpectEndWithoutBox(18);
}

TEST_F(FrameTest, FrameButtonsAndWelcomePage) {
    StartSignedIn("ann");
    EXPECT_EQ(FrameTitle(), kFrameCaption);
    const std::pair<int, const char*> buttons[] = {
        {kHelp, "Help"}, {kBack, "&Back"}, {kNext, "&Next"}, {kQuit, "Quit"}};
    for (const auto& [id, label] : buttons) {
        SCOPED_TRACE(label);
        EXPECT_EQ(ControlText(m_frame, id), label);
    }
    // Centred on the screen.
    RECT bounds;
    GetWindowRect(m_frame, &bounds);
    EXPECT_EQ(bounds.left, (GetSystemMetrics(SM_CXSCREEN) - (bounds.right - bounds.left)) / 2);
    EXPECT_EQ(bounds.top, (GetSystemMetrics(SM_CYSCREEN) - (bounds.bottom - bounds.top)) / 2);

    EXPECT_EQ(ControlText(m_page, IDC_WELCOME_TOP),
              "Welcome to the Orvelnet's file exchanging program, Trazzle.");
    EXPECT_EQ(ControlText(m_page, IDC_WELCOME_MIDDLE),
              "With Trazzle for Gorvath you can easily exchange Skins, Faces, Logos and Vehicle "
              "Config files's.  This will allow other Gorvath players to easily download and "
              "install the files that you create.");
    EXPECT_EQ(ControlText(m_page, IDC_WELCOME_BOTTOM),
              "Just a few clicks of the Next Button and you'll be uploading your files in style "
              "with Trazzle!");
    ExpectNextBack(m_frame, true, false);
    EXPECT_TRUE(Enabled(kHelp));
    EXPECT_TRUE(Enabled(kQuit));
    QuitWizard();
}

// Every page with Back at every step, and each page's button states.
TEST_F(FrameTest, PageCycleWithBackAtEveryStep) {
    std::string bitmap = MakeFile("cycle.bmp", 3000);
    StartSignedIn("ann");

    ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
    ExpectNextBack(m_frame, true, true);
    EXPECT_TRUE(IsChecked(m_page, kKindSkin));
    EXPECT_EQ(ControlText(m_page, kKindDescription), kSkinDescription);
    ASSERT_NE(Press(kBack, WizardPage::Welcome), nullptr);
    ExpectNextBack(m_frame, true, false);
    Screenshot(m_frame, "wizard-welcome");
    ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
    Screenshot(m_frame, "wizard-kind");

    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    ExpectNextBack(m_frame, false, true);
    EXPECT_EQ(ControlText(m_page, kFileInstruction), kSkinInstruction);
    EXPECT_EQ(ControlText(m_page, kFilePath), "");
    ASSERT_NE(Press(kBack, WizardPage::Kind), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    ChooseValidFile(bitmap);
    EXPECT_EQ(ControlText(m_page, kFileName), "cycle.bmp");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(m_page, kFileName)));
    ExpectNextBack(m_frame, true, true);
    Screenshot(m_frame, "wizard-file");

    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    EXPECT_EQ(ControlText(m_page, kDescHeading),
              "Please enter some additional information about : cycle.bmp");
    EXPECT_EQ(ControlText(m_page, kDescUrl), "http://");
    ExpectNextBack(m_frame, false, true);
    ASSERT_TRUE(TypeText(m_page, kDescAuthor, "Ann"));
    ExpectNextBack(m_frame, false, true);
    ASSERT_TRUE(TypeText(m_page, kDescText, "R"));
    ExpectNextBack(m_frame, true, true);
    ASSERT_TRUE(TypeText(m_page, kDescText, "A red skin"));
    ASSERT_NE(Press(kBack, WizardPage::File), nullptr);
    // A file chosen before: Next at once.
    EXPECT_EQ(ControlText(m_page, kFilePath), bitmap);
    ExpectNextBack(m_frame, true, true);
    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    EXPECT_EQ(ControlText(m_page, kDescAuthor), "Ann");
    EXPECT_EQ(ControlText(m_page, kDescText), "A red skin");
    ExpectNextBack(m_frame, true, true);
    Screenshot(m_frame, "wizard-description");

    // No cycle.txt beside cycle.bmp: no attachment is proposed.
    ASSERT_NE(Press(kNext, WizardPage::Attachment), nullptr);
    EXPECT_EQ(ControlText(m_page, kAttachPath), "(none)");
    EXPECT_TRUE(IsChecked(m_page, kAttachNone));
    EXPECT_FALSE(IsControlEnabled(m_page, kAttachPath));
    EXPECT_FALSE(IsControlEnabled(m_page, kAttachBrowse));
    ExpectNextBack(m_frame, true, true);
    Screenshot(m_frame, "wizard-attachment");
    ASSERT_NE(Press(kBack, WizardPage::Description), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::Attachment), nullptr);

    ASSERT_NE(Press(kNext, WizardPage::Ready), nullptr);
    ExpectNextBack(m_frame, true, true);
    Screenshot(m_frame, "wizard-ready");
    ASSERT_NE(Press(kBack, WizardPage::Attachment), nullptr);
    EXPECT_EQ(ControlText(m_page, kAttachPath), "(none)");
    ASSERT_NE(Press(kNext, WizardPage::Ready), nullptr);

    UploadExpectingSuccess();
    EXPECT_EQ(ControlText(m_page, kSuccessSearch), "Trazzle Search Page");
    Screenshot(m_frame, "wizard-success");
    ASSERT_NE(Press(kNext, WizardPage::Welcome), nullptr);
    ExpectNextBack(m_frame, true, false);

    // Leaving the success page emptied the file and the author name, the kind page the
    // description; the author URL, sent empty for "http://", stays empty.
    ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    EXPECT_EQ(ControlText(m_page, kFilePath), "");
    ExpectNextBack(m_frame, false, true);
    ChooseValidFile(bitmap);
    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    EXPECT_EQ(ControlText(m_page, kDescAuthor), "");
    EXPECT_EQ(ControlText(m_page, kDescText), "");
    EXPECT_EQ(ControlText(m_page, kDescUrl), "");
    QuitWizard();
}

TEST_F(FrameTest, KindChoiceAndKindChange) {
    std::string bitmap = MakeFile("red.bmp", 100);
    StartSignedIn("ann");
    ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
    ASSERT_TRUE(ClickControl(m_page, kKindVeh));
    ASSERT_TRUE(WaitForControlText(m_page, kKindDescription, kVehDescription));
    EXPECT_FALSE(IsChecked(m_page, kKindSkin));
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    EXPECT_EQ(ControlText(m_page, kFileInstruction), kVehInstruction);
    // Back shows VEH selected with its description.
    ASSERT_NE(Press(kBack, WizardPage::Kind), nullptr);
    EXPECT_TRUE(IsChecked(m_page, kKindVeh));
    EXPECT_EQ(ControlText(m_page, kKindDescription), kVehDescription);

    SelectKind(kKindSkin);
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    ChooseValidFile(bitmap);
    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    ASSERT_TRUE(TypeText(m_page, kDescAuthor, "Ann"));
    ASSERT_TRUE(TypeText(m_page, kDescUrl, "http://ann.example/"));
    ASSERT_TRUE(TypeText(m_page, kDescText, "typed before"));
    ASSERT_NE(Press(kBack, WizardPage::File), nullptr);

    // The same kind again keeps the file and the author, and empties the description.
    ASSERT_NE(Press(kBack, WizardPage::Kind), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    EXPECT_EQ(ControlText(m_page, kFilePath), bitmap);
    ExpectNextBack(m_frame, true, true);
    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    EXPECT_EQ(ControlText(m_page, kDescAuthor), "Ann");
    EXPECT_EQ(ControlText(m_page, kDescUrl), "http://ann.example/");
    EXPECT_EQ(ControlText(m_page, kDescText), "");

    // Another kind empties the file and the author fields.
    ASSERT_NE(Press(kBack, WizardPage::File), nullptr);
    ASSERT_NE(Press(kBack, WizardPage::Kind), nullptr);
    SelectKind(kKindFace);
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    EXPECT_EQ(ControlText(m_page, kFileInstruction), kFaceInstruction);
    EXPECT_EQ(ControlText(m_page, kFilePath), "");
    ExpectNextBack(m_frame, false, true);
    ChooseValidFile(bitmap);
    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    EXPECT_EQ(ControlText(m_page, kDescAuthor), "");
    EXPECT_EQ(ControlText(m_page, kDescUrl), "http://");
    QuitWizard();
}

TEST_F(FrameTest, DescriptionLimits) {
    std::string bitmap = MakeFile("red.bmp", 100);
    StartSignedIn("ann");
    ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    ChooseValidFile(bitmap);
    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    const std::pair<int, size_t> limits[] = {{kDescAuthor, 31}, {kDescUrl, 255}, {kDescText, 511}};
    for (const auto& [id, limit] : limits) {
        SCOPED_TRACE(id);
        EXPECT_EQ(SendMessageA(GetDlgItem(m_page, id), EM_GETLIMITTEXT, 0, 0),
                  static_cast<LRESULT>(limit));
        // What a player types stops at the limit.
        HWND edit = GetDlgItem(m_page, id);
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        for (size_t i = 0; i <= limit; ++i)
            SendMessageA(edit, WM_CHAR, 'a', 0);
        EXPECT_EQ(ControlText(m_page, id), std::string(limit, 'a'));
    }
    QuitWizard();
}

TEST_F(FrameTest, QuitAnsweredNoKeepsThePageAndItsData) {
    std::string bitmap = MakeFile("red.bmp", 100);
    StartSignedIn("ann");
    ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    ChooseValidFile(bitmap);
    HWND page = m_page;
    ASSERT_TRUE(PressButton(m_frame, kQuit));
    ExpectBox("Quit confirmation", "Are you sure you want to quit?", IDNO);
    EXPECT_EQ(VisiblePage(m_frame), page);
    EXPECT_EQ(ControlText(page, kFilePath), bitmap);
    ExpectNextBack(m_frame, true, true);

    // Enter and Escape (the dialog's OK and Cancel) do nothing: the Quit after them is asked.
    PostMessageA(m_frame, WM_COMMAND, IDOK, 0);
    PostMessageA(m_frame, WM_COMMAND, IDCANCEL, 0);
    PostMessageA(m_frame, WM_CLOSE, 0, 0);
    // Close from the caption's box asks as Quit does.
    PostMessageA(m_frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    ExpectBox("Quit confirmation", "Are you sure you want to quit?", IDNO);
    EXPECT_TRUE(IsWindowVisible(m_frame));
    EXPECT_EQ(VisiblePage(m_frame), page);
    PostMessageA(m_frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    ExpectBox("Quit confirmation", "Are you sure you want to quit?", IDYES);
    DWORD code = 0;
    ASSERT_TRUE(m_run.WaitForExit(&code));
    EXPECT_EQ(code, 18u);
}

} // namespace

namespace {

constexpr const char* kUrlLogVariable = "TRAZZLE_URL_LOG";

// Web addresses go to a recorder instead of a browser: the shell's open commands of http and
// https start it, and it writes each address into a file of the test.
class WebSiteTest : public UploadWizardTest {
protected:
    WebSiteTest()
        : m_log(m_files / "urls.txt"), m_http(OpenCommand("http")), m_https(OpenCommand("https")) {
        SetEnvironmentVariableA(kUrlLogVariable, m_log.c_str());
    }
    ~WebSiteTest() override { SetEnvironmentVariableA(kUrlLogVariable, nullptr); }

    static ScopedRegistryValue OpenCommand(const char* scheme) {
        std::string command =
            std::string("\"").append(BuildPath(URL_RECORDER_EXE)).append("\" \"%1\"");
        std::string key =
            std::string("Software\\Classes\\").append(scheme).append("\\shell\\open\\command");
        return ScopedRegistryValue::Text(key, "", command);
    }

    // Waits until the recorder has written count addresses; what it wrote.
    std::vector<std::string> WaitForUrls(size_t count) {
        std::vector<std::string> urls;
        WaitUntil([&] {
            urls.clear();
            std::string text = FileText(m_log);
            for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
                 start = end + 1)
                urls.push_back(text.substr(start, end - start));
            return urls.size() >= count;
        });
        return urls;
    }

    std::string m_log;
    ScopedRegistryValue m_http;
    ScopedRegistryValue m_https;
};

TEST_F(WebSiteTest, HelpOpensTheFaqAndTheSuccessPageTheSearchPage) {
    const std::string site = TRAZZLE_WEB_SITE;
    std::string bitmap = MakeFile("web.bmp", 100);
    StartSignedIn("ann");
    ASSERT_TRUE(PressButton(m_frame, kHelp));
    EXPECT_EQ(WaitForUrls(1), std::vector<std::string>{site + "/faq/"});

    FillUpload(kKindSkin, bitmap, "Ann", "for the web test");
    UploadExpectingSuccess();
    ASSERT_TRUE(PressButton(m_page, kSuccessSearch));
    EXPECT_EQ(WaitForUrls(2), (std::vector<std::string>{site + "/faq/", site + "/help"}));
    QuitWizard();
}

} // namespace
