// The setup dialog of the real installer, driven page by page through its windows: a stub of
// Quillop with a payload of the test's own, a game key and a product folder of the test's own,
// every box read and answered, and the files, log and registry values read back.
#include "QuillopFixture.h"
#include "Win32Owners.h"
#include "resource.h"

#include <dlgs.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Controls of the setup dialog and of the folder picker.
constexpr int kBrowse = IDC_BROWSE, kNext = IDC_NEXT, kBack = IDC_BACK, kFolder = IDC_PRODUCT_FOLDER,
              kFolderGroup = IDC_FOLDER_GROUP;
constexpr int kInstructions = IDC_INSTRUCTIONS, kProgressBar = IDC_PROGRESS_BAR,
              kProgressText = IDC_PROGRESS_TEXT;
constexpr int kPickerPath = IDC_PICKER_PATH;

constexpr const char* kDestinationTitle = "Choose Installation Destination";
constexpr const char* kConfirmTitle = "Start Copying Files";
constexpr const char* kCopyingTitle = "Copying Files";
constexpr const char* kCompleteTitle = "Installation Complete";
constexpr const char* kPickerTitle = "Select the Installation Folder";

// Every member of the test payload has this many bytes, so that the bar moves in equal steps.
constexpr size_t kMemberSize = 3000;
constexpr int kProductMembers = 10;

std::string MemberName(int n) {
    char name[32];
    wsprintfA(name, "file%02d.txt", n);
    return name;
}

std::string MemberContent(int n) {
    std::string content(kMemberSize, static_cast<char>('a' + n % 26));
    content.replace(0, 8, "member" + std::to_string(n % 10) + "\n");
    return content;
}

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ControlShown(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr && IsWindowVisible(control);
}

// What one page of the dialog shows.
struct PageView {
    std::string title;
    std::string instructions;
    bool folderShown;   // the group, the folder and Browse together
    bool progressShown; // the progress line
    bool back, next, cancel;
    std::string cancelText;
};

PageView ReadPage(HWND dialog) {
    PageView view;
    view.title = WindowCaption(dialog);
    view.instructions = ControlText(dialog, kInstructions);
    bool group = ControlShown(dialog, kFolderGroup);
    bool folder = ControlShown(dialog, kFolder);
    bool browse = ControlShown(dialog, kBrowse);
    view.folderShown = group && folder && browse;
    EXPECT_TRUE(group == folder && folder == browse) << "folder controls shown apart";
    view.progressShown = ControlShown(dialog, kProgressText);
    view.back = IsControlEnabled(dialog, kBack);
    view.next = IsControlEnabled(dialog, kNext);
    view.cancel = IsControlEnabled(dialog, IDCANCEL);
    view.cancelText = ControlText(dialog, IDCANCEL);
    return view;
}

const PageView kDestinationPage = {
    kDestinationTitle,
    "Setup will install Trazzle for Gorvath in the following folder.\r\n\r\n"
    "To install to this folder, click on the Next button.\r\n\r\n"
    "To install to a different folder, click on the Browse button, and select another "
    "folder.\r\n\r\n"
    "You may cancel the installation by clicking on the Cancel button.",
    true, false, false, true, true, "Cancel"};
const PageView kConfirmPage = {
    kConfirmTitle,
    "Setup is ready to install Trazzle for Gorvath.\r\n\r\n"
    "If you wish to change or review any of your settings click on the Back button.\r\n\r\n"
    "If you are satisfied with your selections, click on the Next button.",
    false, false, true, true, true, "Cancel"};
const PageView kCopyingPage = {kCopyingTitle, "Copying files, please wait...", false, true,
                               false, false, false, "Cancel"};
const PageView kCompletePage = {
    kCompleteTitle,
    "Setup has installed Trazzle for Gorvath.\r\n\r\nClick the Finish button to complete Setup.",
    false, true, false, false, true, "&Finished"};

void ExpectPage(HWND dialog, const PageView& expected) {
    SCOPED_TRACE("page " + expected.title);
    PageView seen = ReadPage(dialog);
    EXPECT_EQ(seen.title, expected.title);
    EXPECT_EQ(seen.instructions, expected.instructions);
    EXPECT_EQ(seen.folderShown, expected.folderShown);
    EXPECT_EQ(seen.progressShown, expected.progressShown);
    EXPECT_EQ(seen.back, expected.back);
    EXPECT_EQ(seen.next, expected.next);
    EXPECT_EQ(seen.cancel, expected.cancel);
    EXPECT_EQ(seen.cancelText, expected.cancelText);
}

// A message box (or dialog) as read before it is answered, and its window.
struct Box : BoxSeen {
    HWND window = nullptr;
};

// The bar's inner rectangle on the screen: the list box's rectangle less the 2-pixel frame.
RECT BarInside(HWND dialog) {
    RECT bar = {};
    GetWindowRect(GetDlgItem(dialog, kProgressBar), &bar);
    InflateRect(&bar, -2, -2);
    return bar;
}

// The bar's sunken frame: the corner pixel of each of its four lines in that line's colour.
void ExpectSunkenFrame(HWND dialog) {
    RECT bar = {};
    GetWindowRect(GetDlgItem(dialog, kProgressBar), &bar);
    struct Corner {
        long x, y;
        int colour;
        const char* name;
    };
    const Corner corners[] = {
        {bar.left, bar.top, COLOR_BTNSHADOW, "shadow"},
        {bar.left + 1, bar.top + 1, COLOR_3DDKSHADOW, "dark shadow"},
        {bar.right - 2, bar.bottom - 2, COLOR_3DLIGHT, "light"},
        {bar.right - 1, bar.bottom - 1, COLOR_3DHILIGHT, "highlight"},
    };
    const WindowDC screen = ClientDC(nullptr);
    for (const Corner& corner : corners)
        EXPECT_EQ(GetPixel(screen.Get(), corner.x, corner.y), GetSysColor(corner.colour))
            << corner.name;
}

// Moves a box to the screen's top left corner, off the centred dialog, so that the dialog can be
// read off the screen.
void MoveAside(HWND box) {
    SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// How many pixels of the bar's inside are filled, read off the screen along its middle row:
// the run of highlight colour from the left, or -1 when the row is neither filled nor empty
// there (the bar is not painted).
long FilledPixels(HWND dialog) {
    RECT inside = BarInside(dialog);
    int y = (inside.top + inside.bottom) / 2;
    const WindowDC screen = ClientDC(nullptr);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    COLORREF background = GetSysColor(COLOR_WINDOW);
    long filled = 0;
    long result = 0;
    for (int x = inside.left; x < inside.right; ++x) {
        COLORREF colour = GetPixel(screen.Get(), x, y);
        if (colour == highlight && filled == x - inside.left) {
            ++filled;
        } else if (colour != background) {
            result = -1;
            break;
        }
    }
    return result < 0 ? -1 : filled;
}

class SetupDialogTest : public QuillopTest {
protected:
    SetupDialogTest() : m_product(ProductFolder()) {
        CreateDirectoryA(BuildPath(SCREENSHOT_DIR).c_str(), nullptr);
    }

    void SetUp() override {
        // kProductMembers product files and one receiver file, all of the same size.
        std::vector<PayloadMember> members;
        for (int n = 0; n <= kProductMembers; ++n) {
            std::string source = m_scratch / ("source" + std::to_string(n));
            ASSERT_TRUE(WriteText(source, MemberContent(n)));
            members.push_back({n < kProductMembers ? "[TRAZZLE]\\" + MemberName(n)
                                                   : "[RECEIVE]\\Receiver.txt",
                               source});
        }
        ASSERT_TRUE(MakeInstaller(m_installer, members, m_scratch.Path()));
    }

    // Starts the installer with the test's product folder and waits for the first page.
    HWND StartDialog() {
        return StartDialogIn(m_product);
    }
    HWND StartDialogIn(const std::string& productFolder) {
        EXPECT_TRUE(m_run.Start(m_installer, "-trazzledir=\"" + productFolder + "\""));
        HWND dialog = m_run.WaitForWindow(kDialogClass, kDestinationTitle);
        EXPECT_NE(dialog, nullptr);
        m_dialog = dialog;
        return dialog;
    }

    // Starts the installer and presses Next on the first two pages: the copying starts. The
    // dialog, or null when it did not come.
    HWND StartCopying() {
        HWND dialog = StartDialog();
        if (dialog == nullptr)
            return nullptr;
        Press(kNext, kConfirmTitle);
        EXPECT_TRUE(PressButton(dialog, kNext));
        return dialog;
    }

    // Polls condition until it holds; false at the deadline or when the program ended first
    // without it holding.
    bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kDefaultWaitMs) {
        DWORD start = GetTickCount();
        for (;;) {
            if (condition())
                return true;
            if (GetTickCount() - start >= timeoutMs)
                return false;
            DWORD code = 0;
            if (m_run.WaitForExit(&code, 20))
                return condition();
        }
    }

    bool WaitForTitle(HWND window, const char* title) {
        return WaitUntil([&] { return WindowCaption(window) == title; });
    }

    // Presses a button of the dialog and waits until the dialog shows the page of that title.
    void Press(int id, const char* title) {
        ASSERT_TRUE(PressButton(m_dialog, id));
        ASSERT_TRUE(WaitForTitle(m_dialog, title)) << "now: " << WindowCaption(m_dialog);
    }

    // The next visible box of the program besides the windows in open (the setup dialog, the
    // picker), read; null window when none came by the deadline.
    Box WaitForBox(std::vector<HWND> open = {}) {
        open.push_back(m_dialog);
        Box box;
        WaitUntil([&] {
            for (HWND window : m_run.Windows(kDialogClass)) {
                if (IsWindowVisible(window) &&
                    std::find(open.begin(), open.end(), window) == open.end()) {
                    box.window = window;
                    return true;
                }
            }
            return false;
        });
        if (box.window != nullptr)
            static_cast<BoxSeen&>(box) = ReadBox(box.window);
        return box;
    }

    // The program's dialogs and boxes that the user sees now.
    std::vector<HWND> VisibleDialogs() const {
        std::vector<HWND> visible;
        for (HWND window : m_run.Windows(kDialogClass)) {
            if (IsWindowVisible(window))
                visible.push_back(window);
        }
        return visible;
    }

    void Answer(const Box& box, int button) {
        ASSERT_NE(box.window, nullptr);
        ASSERT_TRUE(PressButton(box.window, button));
        EXPECT_TRUE(m_run.WaitUntilGone(box.window));
    }

    // Reads the next box, checks it and answers it with button.
    void ExpectBox(const char* caption, const std::string& text, std::vector<int> buttons,
                   bool icon, int button, std::vector<HWND> open = {}) {
        Box box = WaitForBox(open);
        ASSERT_NE(box.window, nullptr) << "no box " << caption;
        EXPECT_EQ(box.caption, caption);
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.buttons, buttons);
        EXPECT_EQ(box.icon, icon);
        Answer(box, button);
    }

    void ExpectCancelQuestion(int answer) {
        ExpectBox("Cancel Installation",
                  "Do you wish to cancel the installation of Trazzle for Gorvath?", {IDYES, IDNO},
                  false, answer);
    }

    void ExpectExit(DWORD expected) {
        DWORD code = 0;
        ASSERT_TRUE(m_run.WaitForExit(&code));
        EXPECT_EQ(code, expected);
    }

    // Opens the folder picker with Browse.
    HWND OpenPicker() {
        EXPECT_TRUE(PressButton(m_dialog, kBrowse));
        HWND picker = m_run.WaitForWindow(kDialogClass, kPickerTitle);
        EXPECT_NE(picker, nullptr);
        return picker;
    }

    // Types path into the picker and presses OK.
    void TypeIntoPicker(HWND picker, const std::string& path) {
        ASSERT_TRUE(SetControlText(picker, kPickerPath, path));
        ASSERT_TRUE(PressButton(picker, IDOK));
    }

    // Browse, the path typed into the picker, OK: the picker is gone.
    void PickFolder(const std::string& typed) {
        HWND picker = OpenPicker();
        ASSERT_NE(picker, nullptr);
        TypeIntoPicker(picker, typed);
        EXPECT_TRUE(m_run.WaitUntilGone(picker));
    }

    // Cancel, Yes to the question: the program ends with exit code 0.
    void CancelSetup() {
        ASSERT_TRUE(PressButton(m_dialog, IDCANCEL));
        ExpectCancelQuestion(IDYES);
        ExpectExit(0);
    }

    // A PNG of window under the build folder, once two captures in a row agree: a page that
    // has just changed may not have painted all of its controls yet.
    void SaveScreenshot(HWND window, const char* name) {
        std::string path = BuildPath(SCREENSHOT_DIR) + "\\" + name;
        std::vector<unsigned char> previous;
        bool stable = WaitUntil(
            [&] {
                if (!SaveWindowPng(window, path.c_str()))
                    return false;
                std::vector<unsigned char> capture = ReadBytes(path);
                bool same = capture == previous;
                previous = std::move(capture);
                return same;
            },
            10000);
        EXPECT_TRUE(stable) << path;
    }

    // Next on the destination page and on the confirm page, OK to the completion message: the
    // installation ends with exit code 0 in folder.
    void InstallIntoShownFolder(const std::string& folder) {
        Press(kNext, kConfirmTitle);
        ASSERT_TRUE(PressButton(m_dialog, kNext));
        ExpectBox("Installation Complete", "Trazzle for Gorvath has been successfully installed.",
                  {IDOK}, true, IDOK);
        ExpectExit(0);
        EXPECT_TRUE(FileExists(folder + "\\" + MemberName(0)));
        EXPECT_EQ(ReadRegistryText(kProductSetupKey, "Directory"), folder);
    }

    // Nothing of the installation is there: no member files, no setup keys.
    void ExpectNothingInstalled() {
        EXPECT_FALSE(FileExists(m_product + "\\" + MemberName(0)));
        EXPECT_FALSE(FileExists(ReceiverFolder() + "\\Receiver.txt"));
        EXPECT_FALSE(RegistryKeyExists(kProductSetupKey));
        EXPECT_FALSE(RegistryKeyExists(kProductUninstallKey));
    }

    std::string m_installer = m_root / "Setup.exe";
    // As the installer reads it from its command line: in lower case.
    std::string m_product;
    HWND m_dialog = nullptr;
};

TEST_F(SetupDialogTest, NextAndBackWalkThePagesAndTheInstallationCompletes) {
    HWND dialog = StartDialog();
    ASSERT_NE(dialog, nullptr);
    ExpectPage(dialog, kDestinationPage);
    EXPECT_EQ(ControlText(dialog, kFolder), m_product);
    SaveScreenshot(dialog, "setup-destination.png");

    Press(kNext, kConfirmTitle);
    ExpectPage(dialog, kConfirmPage);
    SaveScreenshot(dialog, "setup-confirm.png");
    Press(kBack, kDestinationTitle);
    ExpectPage(dialog, kDestinationPage);
    Press(kNext, kConfirmTitle);
    // Nothing is written before the copying starts.
    EXPECT_FALSE(IsFolder(m_product));

    ASSERT_TRUE(PressButton(dialog, kNext));
    Box done = WaitForBox();
    ASSERT_NE(done.window, nullptr);
    EXPECT_EQ(done.caption, "Installation Complete");
    EXPECT_EQ(done.text, "Trazzle for Gorvath has been successfully installed.");
    EXPECT_EQ(done.buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(done.icon);
    // Behind the message the dialog shows the complete page with the bar full.
    ExpectPage(dialog, kCompletePage);
    EXPECT_EQ(ControlText(dialog, kProgressText), "Installation Complete.");
    MoveAside(done.window);
    RECT inside = BarInside(dialog);
    EXPECT_TRUE(WaitUntil([&] { return FilledPixels(dialog) == inside.right - inside.left; }))
        << "filled " << FilledPixels(dialog) << " of " << inside.right - inside.left;
    ExpectSunkenFrame(dialog);
    SaveScreenshot(dialog, "setup-complete.png");
    Answer(done, IDOK);
    EXPECT_TRUE(m_run.WaitUntilGone(dialog));
    ExpectExit(0);

    for (int n = 0; n < kProductMembers; ++n) {
        SCOPED_TRACE(MemberName(n));
        EXPECT_EQ(ReadBytes(m_product + "\\" + MemberName(n)).size(), kMemberSize);
    }
    EXPECT_TRUE(FileExists(ReceiverFolder() + "\\Receiver.txt"));
    EXPECT_TRUE(FileExists(m_product + "\\TrazzleInstall.inf"));
    EXPECT_EQ(ReadRegistryText(kProductSetupKey, "Directory"), m_product);
    EXPECT_EQ(ReadRegistryText(kReceiverSetupKey, "Directory"), ReceiverFolder());
}

// The bar is painted in proportion to the bytes copied: a member whose existing file cannot be
// replaced stops the copying at its message, with the members before it counted.
TEST_F(SetupDialogTest, ProgressBarFollowsTheCopiedBytes) {
    ASSERT_TRUE(CreateDirectoryA(m_product.c_str(), nullptr));
    // The member held open: with the first, nothing is done at its message and the bar is
    // empty; with the sixth, five of eleven members are done. The second run replaces the
    // files of the first.
    for (int heldIndex : {0, 5}) {
        SCOPED_TRACE("held member " + std::to_string(heldIndex));
        std::string held = m_product + "\\" + MemberName(heldIndex);
        ASSERT_TRUE(WriteText(held, "kept"));
        // Open for reading while the installer runs: it can read the file, not write over it.
        FileHandle holder(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.IsValid());

        HWND dialog = StartCopying();
        ASSERT_NE(dialog, nullptr);
        Box copyError = WaitForBox();
        ASSERT_NE(copyError.window, nullptr);
        EXPECT_EQ(copyError.caption, "Installation Error");
        EXPECT_EQ(copyError.text, "Unable to copy file: " + held);
        ExpectPage(dialog, kCopyingPage);
        EXPECT_EQ(ControlText(dialog, kProgressText),
                  "Extracting [TRAZZLE]\\" + MemberName(heldIndex) + "...");
        // Back, Next and Cancel are disabled while the files are copied: their commands start
        // nothing, Cancel asks nothing.
        for (int id : {kBack, kNext, IDCANCEL})
            ASSERT_TRUE(PressButton(dialog, id));
        MoveAside(copyError.window);
        RECT inside = BarInside(dialog);
        long width = inside.right - inside.left;
        long expected = width * heldIndex / (kProductMembers + 1);
        EXPECT_TRUE(WaitUntil([&] { return FilledPixels(dialog) == expected; }))
            << "filled " << FilledPixels(dialog) << " of " << width << ", expected " << expected;
        ExpectSunkenFrame(dialog);
        if (heldIndex > 0)
            SaveScreenshot(dialog, "setup-copying.png");
        ExpectPage(dialog, kCopyingPage);
        Answer(copyError, IDOK);

        ExpectBox("Installation Complete", "Trazzle for Gorvath has been successfully installed.",
                  {IDOK}, true, IDOK);
        ExpectExit(0);
        holder.Close();
        EXPECT_EQ(ReadBytes(held).size(), 4u);
        EXPECT_EQ(ReadBytes(m_product + "\\" + MemberName(heldIndex + 1)).size(), kMemberSize);
    }
}

// A member that cannot be extracted (a folder stands where its file goes): the others are still
// copied, then the message, the end of the program, and no registry entries.
TEST_F(SetupDialogTest, MemberThatCannotBeExtractedEndsWithoutRegistryEntries) {
    ASSERT_TRUE(CreateDirectoryA(m_product.c_str(), nullptr));
    std::string blocked = m_product + "\\" + MemberName(3);
    ASSERT_TRUE(CreateDirectoryA(blocked.c_str(), nullptr));
    HWND dialog = StartCopying();
    ASSERT_NE(dialog, nullptr);
    ExpectBox("File Extraction Error", "Unable to extract files", {IDOK}, true, IDOK);
    EXPECT_TRUE(m_run.WaitUntilGone(dialog));
    ExpectExit(0);
    EXPECT_TRUE(IsFolder(blocked));
    EXPECT_EQ(ReadBytes(m_product + "\\" + MemberName(4)).size(), kMemberSize);
    EXPECT_FALSE(RegistryKeyExists(kProductSetupKey));
    EXPECT_FALSE(RegistryKeyExists(kProductUninstallKey));
}

TEST_F(SetupDialogTest, CancelAsksAndEndsOnlyOnYes) {
    struct Case {
        const char* title;
        bool closeBox;
    };
    const Case cases[] = {
        {kDestinationTitle, false},
        {kConfirmTitle, false},
        {kConfirmTitle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.closeBox ? ", close box" : ", Cancel"));
        HWND dialog = StartDialog();
        ASSERT_NE(dialog, nullptr);
        if (std::string(c.title) == kConfirmTitle)
            Press(kNext, kConfirmTitle);
        auto cancel = [&] {
            if (c.closeBox)
                RequestClose(dialog);
            else
                ASSERT_TRUE(PressButton(dialog, IDCANCEL));
        };
        cancel();
        ExpectCancelQuestion(IDNO);
        // No changes nothing: the same page, still answering its buttons.
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(WindowCaption(dialog), c.title);
        if (std::string(c.title) == kConfirmTitle) {
            Press(kBack, kDestinationTitle);
            Press(kNext, kConfirmTitle);
        }
        cancel();
        ExpectCancelQuestion(IDYES);
        EXPECT_TRUE(m_run.WaitUntilGone(dialog));
        ExpectExit(0);
        ExpectNothingInstalled();
        EXPECT_FALSE(IsFolder(m_product));
    }
}

// The Cancel button of the last page reads "&Finished" and ends the dialog without a question.
TEST_F(SetupDialogTest, FinishedEndsWithoutAsking) {
    HWND dialog = StartCopying();
    ASSERT_NE(dialog, nullptr);
    Box done = WaitForBox();
    ASSERT_NE(done.window, nullptr);
    EXPECT_EQ(done.caption, "Installation Complete");
    EXPECT_EQ(ControlText(dialog, IDCANCEL), "&Finished");
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    // The dialog ends (it goes for good once its message is closed); no question came.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }));
    EXPECT_EQ(VisibleDialogs(), std::vector<HWND>{done.window});
    Answer(done, IDOK);
    ExpectExit(0);
    EXPECT_TRUE(FileExists(m_product + "\\" + MemberName(0)));
}

// A product folder that cannot be created on page 3: the folder's own message, then ours, then
// back to page 2 with every button usable.
TEST_F(SetupDialogTest, FolderThatCannotBeCreatedReturnsToTheConfirmPage) {
    const std::string unreachable = "\\nowhere\\trazzle";
    HWND dialog = StartDialogIn(unreachable);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ControlText(dialog, kFolder), unreachable);
    Press(kNext, kConfirmTitle);
    ASSERT_TRUE(PressButton(dialog, kNext));
    ExpectBox(unreachable.c_str(), "", {IDOK}, false, IDOK);
    ExpectBox("Unable to Create Folder",
              "Unable to create folder '" + unreachable +
                  "'.  Please select a new Folder and try again.",
              {IDOK}, true, IDOK);
    ASSERT_TRUE(WaitForTitle(dialog, kConfirmTitle));
    ExpectPage(dialog, kConfirmPage);
    // The bar is gone from the page again.
    RECT inside = BarInside(dialog);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_TRUE(WaitUntil([&] {
        const WindowDC screen = ClientDC(nullptr);
        return GetPixel(screen.Get(), inside.left + 1, (inside.top + inside.bottom) / 2) == face;
    }));
    CancelSetup();
    ExpectNothingInstalled();
}

TEST_F(SetupDialogTest, PickerShowsOnlyTheFolderControls) {
    HWND dialog = StartDialog();
    ASSERT_NE(dialog, nullptr);
    HWND picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    for (int id : {stc3, edt1, stc1, lst1, stc2, cmb1}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ControlShown(picker, id));
    }
    for (int id : {kPickerPath, lst2, cmb2, IDOK, IDCANCEL}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(ControlShown(picker, id));
    }
    EXPECT_EQ(ControlText(picker, kPickerPath), "");
    SaveScreenshot(picker, "setup-picker.png");
    ASSERT_TRUE(PressButton(picker, IDCANCEL));
    EXPECT_TRUE(m_run.WaitUntilGone(picker));
    // Cancelling the picker changes nothing and asks nothing, though the folder is missing.
    EXPECT_EQ(ControlText(dialog, kFolder), m_product);
    EXPECT_EQ(VisibleDialogs(), std::vector<HWND>{dialog});
    CancelSetup();
}

TEST_F(SetupDialogTest, BrowseToAnExistingFolderAsksNothing) {
    std::string existing = m_root / "Existing";
    ASSERT_TRUE(CreateDirectoryA(existing.c_str(), nullptr));
    HWND dialog = StartDialog();
    ASSERT_NE(dialog, nullptr);
    PickFolder(existing + "\\");
    // The trailing backslash is gone, and no question was asked.
    EXPECT_TRUE(WaitUntil([&] { return ControlText(dialog, kFolder) == existing; }))
        << ControlText(dialog, kFolder);
    EXPECT_EQ(VisibleDialogs(), std::vector<HWND>{dialog});
    EXPECT_FALSE(FileExists(existing + "\\TrazzleInstall.inf"));

    // The installation goes to the chosen folder.
    InstallIntoShownFolder(existing);
    EXPECT_FALSE(IsFolder(m_product));
}

TEST_F(SetupDialogTest, BrowseToAMissingFolderCreatesItOnYes) {
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        std::string missing = m_root / (answer == IDYES ? "Made\\Here" : "Refused");
        HWND dialog = StartDialog();
        ASSERT_NE(dialog, nullptr);
        PickFolder(missing);
        ExpectBox("Create Folder?", "The folder " + missing + " does not exist.  Create it?",
                  {IDYES, IDNO}, false, answer);
        if (answer == IDYES) {
            // Made at once, with the install log started in it, before Next is pressed.
            EXPECT_TRUE(WaitUntil([&] { return ControlText(dialog, kFolder) == missing; }));
            EXPECT_TRUE(IsFolder(missing));
            EXPECT_TRUE(FileExists(missing + "\\TrazzleInstall.inf"));
        } else {
            EXPECT_EQ(ControlText(dialog, kFolder), m_product);
            EXPECT_FALSE(IsFolder(missing));
        }
        ExpectPage(dialog, kDestinationPage);
        CancelSetup();
    }
}

TEST_F(SetupDialogTest, BrowseToAFolderThatCannotBeCreatedKeepsTheFolder) {
    const std::string unreachable = "\\nowhere\\picked";
    HWND dialog = StartDialog();
    ASSERT_NE(dialog, nullptr);
    PickFolder(unreachable);
    ExpectBox("Create Folder?", "The folder " + unreachable + " does not exist.  Create it?",
              {IDYES, IDNO}, false, IDYES);
    ExpectBox(unreachable.c_str(), "", {IDOK}, false, IDOK);
    ExpectBox("Unable to Create Folder",
              "Unable to create folder '" + unreachable +
                  "'.  Please select a new Folder and try again.",
              {IDOK}, true, IDOK);
    EXPECT_EQ(ControlText(dialog, kFolder), m_product);
    CancelSetup();
}

// A folder holding "=" would be logged with keys cut at the "=": it is refused before anything
// is asked or made, whether it exists or not.
TEST_F(SetupDialogTest, BrowseToAFolderHoldingAnEqualsSignIsRefused) {
    const std::string existing = m_root / "a=b";
    ASSERT_TRUE(CreateDirectoryA(existing.c_str(), nullptr));
    HWND dialog = StartDialog();
    ASSERT_NE(dialog, nullptr);
    for (const std::string& typed : {existing + "\\Trazzle", existing, m_root / "=x\\T="}) {
        SCOPED_TRACE(typed);
        PickFolder(typed);
        ExpectBox("Unable to Create Folder",
                  "Unable to create folder '" + typed +
                      "'.  Please select a new Folder and try again.",
                  {IDOK}, true, IDOK);
        EXPECT_EQ(ControlText(dialog, kFolder), m_product);
        EXPECT_EQ(VisibleDialogs(), std::vector<HWND>{dialog});
    }
    EXPECT_FALSE(IsFolder(existing + "\\Trazzle"));
    EXPECT_FALSE(IsFolder(m_root / "=x"));
    EXPECT_FALSE(FileExists(existing + "\\TrazzleInstall.inf"));
    // The installation goes to the folder that was shown before.
    InstallIntoShownFolder(m_product);
}

// A double-click on a folder of the list opens it and puts its path into the path field.
TEST_F(SetupDialogTest, DoubleClickedFolderFillsThePath) {
    std::string start = m_root / "Pick";
    ASSERT_TRUE(CreateDirectoryA(start.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((start + "\\Inner").c_str(), nullptr));
    HWND dialog = StartDialog();
    ASSERT_NE(dialog, nullptr);
    PickFolder(start);
    ASSERT_TRUE(WaitUntil([&] { return ControlText(dialog, kFolder) == start; }));

    // The picker now opens in that folder.
    HWND picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    HWND folders = GetDlgItem(picker, lst2);
    LRESULT inner = SendMessageA(folders, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>("[inner]"));
    ASSERT_NE(inner, LB_ERR);
    SendMessageA(folders, LB_SETCURSEL, static_cast<WPARAM>(inner), 0);
    PostMessageA(picker, WM_COMMAND, MAKEWPARAM(lst2, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(folders));
    std::string expected = start + "\\Inner";
    EXPECT_TRUE(WaitUntil(
        [&] { return EqualsIgnoringCase(ControlText(picker, kPickerPath), expected); }))
        << ControlText(picker, kPickerPath);
    ASSERT_TRUE(PressButton(picker, IDOK));
    EXPECT_TRUE(m_run.WaitUntilGone(picker));
    EXPECT_TRUE(
        WaitUntil([&] { return EqualsIgnoringCase(ControlText(dialog, kFolder), expected); }))
        << ControlText(dialog, kFolder);
    CancelSetup();
}

TEST_F(SetupDialogTest, PickerRefusesAPathWithoutRootOrDrive) {
    HWND dialog = StartDialog();
    ASSERT_NE(dialog, nullptr);
    HWND picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    for (const char* typed : {"Games", ""}) {
        SCOPED_TRACE(std::string("typed \"") + typed + "\"");
        TypeIntoPicker(picker, typed);
        // The message shows the folder the picker was opened with; the picker stays open.
        ExpectBox("Invalid Path",
                  "Invalid path: Make sure it looks something like:\n" + m_product, {IDOK}, true,
                  IDOK, {picker});
        EXPECT_TRUE(IsWindowVisible(picker));
    }
    TypeIntoPicker(picker, m_root.Path());
    EXPECT_TRUE(m_run.WaitUntilGone(picker));
    EXPECT_TRUE(WaitUntil([&] { return ControlText(dialog, kFolder) == m_root.Path(); }));
    CancelSetup();
}

} // namespace
