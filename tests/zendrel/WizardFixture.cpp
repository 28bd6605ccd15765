/*
 * Walks the upload wizard through sign-in, its pages and its exit on behalf of the tests. The
 * exchange folder, its registry setting and the set of known accounts are shared by the suite,
 * while the running program and the temporary folder belong to one test. StartSignedIn sets
 * m_frame and m_page, and Press moves m_page on with each page change; the page steps act on
 * m_page, so they must follow the wizard's order. Fatal assertions in these helpers leave only the
 * helper, so a calling test runs on unless it checks for the failure.
 */
#include "WizardFixture.h"

#include "TestFiles.h"

#include <algorithm>
#include <cctype>

std::unique_ptr<TestDir> UploadWizardTest::s_exchange;
std::optional<ScopedRegistryValue> UploadWizardTest::s_exchangeSetting;
std::set<std::string> UploadWizardTest::s_accounts;

namespace {

// Makes "Ann" and "ANN" one entry in s_accounts. The lambda takes unsigned char because tolower is
// undefined for negative values other than EOF.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string ScreenshotFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    // "C:\build\tests.exe" gives "C:\build\screenshots". The result of creating it is ignored,
    // since the folder usually exists after the first screenshot.
    folder = folder.substr(0, folder.find_last_of('\\')) + "\\screenshots";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

BOOL CALLBACK FindUnpainted(HWND child, LPARAM parameter) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(parameter) = true;
        return FALSE;
    }
    return TRUE;
}

// Whether window or one of its visible children still has something to paint.
bool NeedsPaint(HWND window) {
    // The window itself is asked first; its children are searched only if it has nothing pending,
    // with FindUnpainted setting the same flag.
    bool pending = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!pending)
        EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&pending));
    return pending;
}

} // namespace

// The folder must exist before the setting can name it. The accounts are forgotten because the new
// exchange folder starts without them.
void UploadWizardTest::SetUpTestSuite() {
    s_exchange = std::make_unique<TestDir>();
    s_exchangeSetting.emplace(
        ScopedRegistryValue::Text(kExchangeKey, kExchangeValue, s_exchange->Path()));
    s_accounts.clear();
}

void UploadWizardTest::TearDownTestSuite() {
    // Reverse order of the setup: the setting goes before the folder it names.
    s_exchangeSetting.reset();
    s_exchange.reset();
}

UploadWizardTest::UploadWizardTest() : m_exchange(LibraryFolder()) {}

// A destructor's body runs before the members are destroyed, so m_temp can still be listed here.
UploadWizardTest::~UploadWizardTest() {
    // Nothing of an upload is left in the temporary folder, whatever the test did.
    EXPECT_EQ(m_temp.Entries(), std::vector<std::string>());
}

HWND UploadWizardTest::AnswerSignIn(const std::string& account, const std::string& password) {
    HWND dialog = WaitForDialogWith(m_run, kSignInCaption, kSignInAccountEdit);
    if (dialog == nullptr)
        return nullptr;
    SetControlText(dialog, kSignInAccountEdit, account);
    SetControlText(dialog, kSignInPasswordEdit, password);
    PressButton(dialog, IDOK);
    // insert reports true only for an account not yet used in this suite, and only then is the
    // question expected. A later sign-in under the same name in any case skips it, as waiting
    // would cost the full timeout.
    if (s_accounts.insert(Lower(account)).second) {
        HWND question = WaitForDialogWith(m_run, kSignInCaption, IDYES);
        EXPECT_NE(question, nullptr) << "no question to create " << account;
        if (question != nullptr) {
            PressButton(question, IDYES);
            m_run.WaitUntilGone(question);
        }
    }
    // The handle may already be dead by now; callers use it to tell that a dialog came and to wait
    // until it is gone.
    return dialog;
}

void UploadWizardTest::StartSignedIn(const std::string& account) {
    Start("");
    HWND dialog = AnswerSignIn(account, kPassword);
    ASSERT_NE(dialog, nullptr) << "no sign-in dialog";
    EXPECT_TRUE(m_run.WaitUntilGone(dialog));
    m_frame = m_run.WaitForWindow(kDialogClass, kFrameCaption);
    ASSERT_NE(m_frame, nullptr) << "no frame after the sign-in";
    m_page = WaitForPage(m_frame, WizardPage::Welcome);
    ASSERT_NE(m_page, nullptr);
}

HWND UploadWizardTest::Press(int button, WizardPage expected) {
    // Taken before the press: afterwards the new page might already be up and would be excluded as
    // the old one.
    HWND old = VisiblePage(m_frame);
    EXPECT_TRUE(PressButton(m_frame, button));
    HWND page = WaitForPage(m_frame, expected, old);
    EXPECT_NE(page, nullptr) << "no " << PageName(expected) << " page";
    // On a failure m_page keeps the old page, so the caller has to check the result.
    if (page != nullptr)
        m_page = page;
    return page;
}

// Hides the base class's ExpectBox for these tests. The button decides the kind of box: IDNO means
// a question, so the wait looks for IDYES and OK must be absent; IDOK means the reverse.
void UploadWizardTest::ExpectBox(const char* caption, const std::string& text, int button) {
    bool question = button == IDYES || button == IDNO;
    HWND box = WaitForDialogWith(m_run, caption, question ? IDYES : IDOK);
    ASSERT_NE(box, nullptr) << "no box " << caption << ": " << text;
    EXPECT_EQ(MessageBoxText(box), text);
    EXPECT_EQ(GetDlgItem(box, IDNO) != nullptr, question);
    EXPECT_EQ(GetDlgItem(box, IDOK) != nullptr, !question);
    EXPECT_TRUE(PressButton(box, button));
    EXPECT_TRUE(m_run.WaitUntilGone(box));
}

void UploadWizardTest::ChooseFile(const std::string& path) {
    // Read before Browse is pressed, because the open-file dialog is found by this title.
    std::string title = ControlText(m_page, kFileInstruction);
    ASSERT_TRUE(PressButton(m_page, kFileBrowse));
    // Returns once the dialog is gone, which does not mean that the page took the file.
    // ChooseValidFile waits for that, and a test of a refused file can expect a box instead.
    ASSERT_TRUE(AnswerOpenFileDialog(m_run, title, path)) << title;
}

void UploadWizardTest::ChooseValidFile(const std::string& path) {
    ChooseFile(path);
    ASSERT_TRUE(WaitForControlText(m_page, kFilePath, path));
}

void UploadWizardTest::SelectKind(int kind) {
    ASSERT_TRUE(ClickControl(m_page, kind));
    // ClickControl only queues the click, so the selection is polled before going on.
    ASSERT_TRUE(WaitUntil([&] { return IsChecked(m_page, kind); }));
}

// Must start on the welcome page. Each Press replaces m_page, and the step after it works on that
// new page.
void UploadWizardTest::FillUpload(int kind, const std::string& path, const std::string& author,
                                  const std::string& description) {
    ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
    SelectKind(kind);
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    ChooseValidFile(path);
    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    ASSERT_TRUE(TypeText(m_page, kDescAuthor, author));
    ASSERT_TRUE(TypeText(m_page, kDescText, description));
    ASSERT_NE(Press(kNext, WizardPage::Attachment), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::Ready), nullptr);
}

void UploadWizardTest::UploadExpectingSuccess() {
    ASSERT_NE(Press(kNext, WizardPage::Success), nullptr);
    EXPECT_FALSE(Enabled(kBack));
    EXPECT_TRUE(Enabled(kNext));
    EXPECT_TRUE(Enabled(kQuit));
    EXPECT_TRUE(Enabled(kHelp));
}

// Needs m_frame set. The box must be answered before the exit is awaited, since the program is
// still asking until then.
void UploadWizardTest::QuitWizard() {
    ASSERT_TRUE(PressButton(m_frame, kQuit));
    ExpectBox("Quit confirmation", "Are you sure you want to quit?", IDYES);
    DWORD code = 0;
    ASSERT_TRUE(m_run.WaitForExit(&code));
    EXPECT_EQ(code, 18u);
}

// AnswerSignIn leaves m_frame alone, so the frame is looked up here before QuitWizard uses it.
void UploadWizardTest::QuitOnWelcome() {
    m_frame = m_run.WaitForWindow(kDialogClass, kFrameCaption);
    ASSERT_NE(m_frame, nullptr);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Welcome), nullptr);
    QuitWizard();
}

void UploadWizardTest::Screenshot(HWND window, const char* name) {
    std::string path = ScreenshotFolder() + "\\" + name + ".png";
    // The picture is taken from the screen: every pending repaint first.
    EXPECT_TRUE(WaitUntil([&] { return !NeedsPaint(window); }));
    EXPECT_TRUE(SaveWindowPng(window, path.c_str())) << path;
}

std::string UploadWizardTest::MakeFile(const std::string& name, size_t size, unsigned seed) {
    std::string path = m_files / name;
    EXPECT_TRUE(WriteBytes(path, MixedBytes(size, seed))) << path;
    return path;
}
