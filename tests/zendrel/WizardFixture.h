// What the upload wizard's tests share: an exchange folder of their own for the whole suite
// (named by the transfer library's Exchange setting), accounts signed up once per suite, a
// private temporary folder per test (the wizard builds its archive there), and the steps a
// player takes through the frame and its pages.
#pragma once

#include "ExchangeClient.h"
#include "ResourceIds.h"
#include "WizardDriver.h"
#include "ZendrelFixture.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

// The frame's caption and buttons, and the page controls the tests use.
constexpr const char* kFrameCaption = "Trazzle for Gorvath";
constexpr int kHelp = IDC_FRAME_HELP, kBack = IDC_FRAME_BACK, kNext = IDC_FRAME_NEXT,
              kQuit = IDC_FRAME_QUIT;
constexpr int kKindSkin = IDC_KIND_SKIN, kKindFace = IDC_KIND_FACE, kKindLogo = IDC_KIND_LOGO,
              kKindVeh = IDC_KIND_VEH;
constexpr int kKindDescription = IDC_KIND_DESCRIPTION;
constexpr int kFileInstruction = IDC_FILE_INSTRUCTION, kFilePath = IDC_FILE_PATH,
              kFileBrowse = IDC_FILE_BROWSE, kFileName = IDC_FILE_NAME;
constexpr int kDescHeading = IDC_DESC_HEADING, kDescAuthor = IDC_DESC_AUTHOR,
              kDescUrl = IDC_DESC_URL, kDescText = IDC_DESC_TEXT;
constexpr int kAttachPath = IDC_ATTACH_PATH, kAttachBrowse = IDC_ATTACH_BROWSE,
              kAttachNone = IDC_ATTACH_NONE;
constexpr int kSuccessSearch = IDC_SUCCESS_SEARCH;

constexpr const char* kTextFileTitle = "Choose a text file that has more info about your Map";
constexpr const char* kErrorCaption = "Unkown Error";

// The password of every test account.
constexpr const char* kPassword = "correct horse 7";

class UploadWizardTest : public ZendrelTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    UploadWizardTest();
    ~UploadWizardTest() override;

    // Starts the wizard and signs in as account; m_frame is then the frame on its welcome page.
    void StartSignedIn(const std::string& account);
    // Waits for the sign-in dialog and answers it with account and password; a new account is
    // created (its question answered Yes). Null when no dialog came.
    HWND AnswerSignIn(const std::string& account, const std::string& password);

    // Presses a frame button and waits for the page it leads to; the page, or null.
    HWND Press(int button, WizardPage expected);
    // Reads the message box titled caption, checks its text and its buttons (Yes and No for a
    // question answered Yes or No, else OK alone) and presses button.
    void ExpectBox(const char* caption, const std::string& text, int button = IDOK);

    // Chooses path with Browse on the file page m_page (its dialog's title is the instruction).
    void ChooseFile(const std::string& path);
    // ChooseFile, then waits until the page shows path.
    void ChooseValidFile(const std::string& path);
    // Clicks the kind button on the kind page m_page and waits until it is selected.
    void SelectKind(int kind);
    // From the welcome page to the ready page: the kind, the file, the author and description
    // (the author URL left as it is), the attachment as the page proposes it.
    void FillUpload(int kind, const std::string& path, const std::string& author,
                    const std::string& description);
    // Next on the ready page: the upload, which ends on the success page without a box.
    void UploadExpectingSuccess();
    // Quit answered Yes; the program ends with 18.
    void QuitWizard();
    // After AnswerSignIn: waits for the frame's welcome page, then QuitWizard.
    void QuitOnWelcome();

    // Writes a screenshot of window into the build folder's screenshots folder.
    void Screenshot(HWND window, const char* name);

    // A bitmap-like file of size bytes at m_files / name.
    std::string MakeFile(const std::string& name, size_t size, unsigned seed = 1);

    std::string FrameTitle() const { return WindowCaption(m_frame); }
    bool Enabled(int frameButton) const { return IsControlEnabled(m_frame, frameButton); }

    static std::unique_ptr<TestDir> s_exchange;
    static std::optional<ScopedRegistryValue> s_exchangeSetting;
    static std::set<std::string> s_accounts; // signed up in this run, in lower case

    TestDir m_files;
    PrivateTemp
        m_temp; // after every folder of the test, so that it holds only what the wizard makes
    ExchangeClient m_exchange;
    HWND m_frame = nullptr;
    HWND m_page = nullptr;
};
