// The player's steps of the product's tour (scripts/tour), each run inside one machine's Wine:
//
//   tour_steps upload ZENDREL SKIN SHOTS      signs up through the wizard's sign-in dialog, walks
//                                             the wizard's pages and uploads SKIN as a skin
//   tour_steps download ORVDL NAME SHOTS      lists the exchange in the downloader, then fetches
//                                             NAME with "orvdl:NAME", answers its question and
//                                             Zendrel, which the downloader starts to install it
//   tour_steps uninstall UNINSTALLER SHOTS    removes the product, answering the uninstaller's
//                                             question and reading its last box
//
// Each step drives the programs through their windows, as a player would, saves screenshots of
// the main windows into the folder SHOTS, prints one line of what it did and ends with 0, or
// prints what went wrong and ends with 1.
#include "OrvfftpApi.h"
#include "ResourceIds.h"
#include "WindowDriver.h"
#include "Win32Owners.h"
#include "WizardDriver.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The wizard's frame, its buttons and the page controls the upload uses.
constexpr const char* kFrameCaption = "Trazzle for Gorvath";
constexpr int kNext = IDC_FRAME_NEXT, kQuit = IDC_FRAME_QUIT;
constexpr int kKindSkin = IDC_KIND_SKIN;
constexpr int kFileInstruction = IDC_FILE_INSTRUCTION, kFilePath = IDC_FILE_PATH,
              kFileBrowse = IDC_FILE_BROWSE;
constexpr int kDescAuthor = IDC_DESC_AUTHOR, kDescText = IDC_DESC_TEXT;

// The tour's player: an account of the tour's own exchange, made by the first sign-in.
constexpr const char* kAccount = "alice";
constexpr const char* kPassword = "red skins 4 all";

// How long a step may wait for one window: installing and signing up take seconds under Wine.
constexpr DWORD kStepWaitMs = 60000;

int Fail(const std::string& what) {
    std::printf("tour: FAILED: %s\n", what.c_str());
    std::fflush(stdout);
    return 1;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Saves a picture of window once its program has painted it (it waits for input again).
void Shot(const std::string& folder, HWND window, const char* name) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    ProcessHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (process.IsValid())
        WaitForInputIdle(process.Get(), 5000);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::string path = folder + "\\" + name + ".png";
    if (!SaveWindowPng(window, path.c_str()))
        std::printf("tour: (no screenshot %s)\n", path.c_str());
}

// A visible dialog of any process with caption that has the control id (message boxes of
// programs that the step did not start itself: Zendrel started by the downloader, the
// uninstaller's copy of itself).
struct AnyDialogSearch {
    const char* caption;
    int id;
    HWND found = nullptr;
};

BOOL CALLBACK FindAnyDialog(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<AnyDialogSearch*>(parameter);
    if (IsWindowVisible(window) && WindowClass(window) == kDialogClass &&
        (search->caption == nullptr || WindowCaption(window) == search->caption) &&
        GetDlgItem(window, search->id) != nullptr) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForAnyDialog(const char* caption, int id, DWORD timeoutMs = kStepWaitMs) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            AnyDialogSearch search{caption, id};
            EnumWindows(FindAnyDialog, reinterpret_cast<LPARAM>(&search));
            found = search.found;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

bool WaitGone(HWND window, DWORD timeoutMs = kStepWaitMs) {
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

// The wizard from the sign-in to the success page.
int Upload(const std::string& zendrel, const std::string& skin, const std::string& shots) {
    ProgramRun run;
    if (!run.Start(zendrel, ""))
        return Fail("cannot start " + zendrel);

    HWND signIn = WaitForDialogWith(run, kSignInCaption, kSignInAccountEdit, kStepWaitMs);
    if (signIn == nullptr)
        return Fail("the wizard showed no sign-in dialog");
    SetControlText(signIn, kSignInAccountEdit, kAccount);
    SetControlText(signIn, kSignInPasswordEdit, kPassword);
    Shot(shots, signIn, "sign-in");
    PressButton(signIn, IDOK);
    HWND create = WaitForDialogWith(run, kSignInCaption, IDYES, kStepWaitMs);
    if (create == nullptr)
        return Fail("no question to create the account " + std::string(kAccount));
    PressButton(create, IDYES);
    if (!run.WaitUntilGone(signIn, kStepWaitMs))
        return Fail("the sign-in dialog stayed");

    HWND frame = run.WaitForWindow(kDialogClass, kFrameCaption, kStepWaitMs);
    if (frame == nullptr)
        return Fail("no wizard frame after the sign-in");
    HWND page = WaitForPage(frame, WizardPage::Welcome, nullptr, kStepWaitMs);
    if (page == nullptr)
        return Fail("no welcome page");
    Shot(shots, frame, "wizard-welcome");

    auto next = [&](WizardPage expected) {
        HWND old = VisiblePage(frame);
        if (!PressButton(frame, kNext))
            return false;
        page = WaitForPage(frame, expected, old, kStepWaitMs);
        return page != nullptr;
    };
    if (!next(WizardPage::Kind))
        return Fail("no kind page");
    ClickControl(page, kKindSkin);
    if (!WaitUntil([&] { return IsChecked(page, kKindSkin); }))
        return Fail("the skin kind could not be chosen");
    if (!next(WizardPage::File))
        return Fail("no file page");
    std::string title = ControlText(page, kFileInstruction);
    if (!PressButton(page, kFileBrowse) || !AnswerOpenFileDialog(run, title, skin))
        return Fail("the open-file dialog did not take " + skin);
    if (!WaitForControlText(page, kFilePath, skin, kStepWaitMs))
        return Fail("the file page does not show " + skin);
    Shot(shots, frame, "wizard-file");
    if (!next(WizardPage::Description))
        return Fail("no description page");
    TypeText(page, kDescAuthor, "Alice");
    TypeText(page, kDescText, "A red skin for your Tarvek, with a little noise.");
    Shot(shots, frame, "wizard-description");
    if (!next(WizardPage::Attachment) || !next(WizardPage::Ready))
        return Fail("no attachment or ready page");
    if (!next(WizardPage::Success))
        return Fail("the upload did not reach the success page");
    Shot(shots, frame, "wizard-success");

    PressButton(frame, kQuit);
    HWND question = WaitForDialogWith(run, "Quit confirmation", IDYES, kStepWaitMs);
    if (question == nullptr)
        return Fail("no quit question");
    PressButton(question, IDYES);
    DWORD code = 0;
    if (!run.WaitForExit(&code, kStepWaitMs))
        return Fail("the wizard did not end");
    std::printf("tour: machine 1: signed up as %s, uploaded %s as a skin through the wizard's "
                "pages and quit it (exit code %lu)\n",
                kAccount, BaseName(skin).c_str(), code);
    return 0;
}

// The items of the downloader's list view: its first column.
int ListItemCount(HWND window) {
    HWND list = FindWindowExA(window, nullptr, WC_LISTVIEWA, nullptr);
    return list == nullptr ? -1 : static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

int Download(const std::string& orvdl, const std::string& name, const std::string& shots) {
    int listed = -1;
    {
        ProgramRun list;
        if (!list.Start(orvdl, ""))
            return Fail("cannot start " + orvdl);
        HWND window = nullptr;
        WaitUntil(
            [&] {
                for (HWND w : list.Windows(nullptr)) {
                    if (IsWindowVisible(w) && ListItemCount(w) > 0) {
                        window = w;
                        return true;
                    }
                }
                return false;
            },
            kStepWaitMs);
        if (window == nullptr)
            return Fail("the downloader's browser dialog showed no file of the exchange");
        listed = ListItemCount(window);
        Shot(shots, window, "downloader-list");
        RequestClose(window);
        DWORD code = 0;
        if (!list.WaitForExit(&code, kStepWaitMs))
            return Fail("the downloader's browser dialog did not close");
    }

    ProgramRun download;
    if (!download.Start(orvdl, "orvdl:" + name))
        return Fail("cannot start " + orvdl);
    // Started from a link, the downloader first shows what is about to come and asks.
    HWND consent = WaitForAnyDialog("Trazzle Download", IDYES, kStepWaitMs);
    if (consent == nullptr)
        return Fail("the downloader did not ask before the link's download");
    // What it shows, on one line: from "Name: " to the blank line before the question.
    std::string asked = MessageBoxText(consent);
    const size_t from = asked.find("Name: ");
    asked = from == std::string::npos ? asked : asked.substr(from, asked.find("\n\n", from) - from);
    std::replace(asked.begin(), asked.end(), '\n', ';');
    Shot(shots, consent, "downloader-consent");
    PressButton(consent, IDYES);
    WaitGone(consent);
    std::printf("tour: machine 2: OrvDL asked before the link's download (%s), answered Yes\n",
                asked.c_str());
    // The downloader starts Zendrel, whose result box is the end of the receiving; a question
    // whether to replace an installed file of that kind comes before it when there is one.
    std::string replaced;
    HWND box = nullptr;
    WaitUntil(
        [&] {
            HWND question = WaitForAnyDialog(nullptr, IDYES, 0);
            if (question != nullptr && replaced.empty()) {
                replaced = MessageBoxText(question);
                PressButton(question, IDYES);
                WaitGone(question);
            }
            box = WaitForAnyDialog("Success", IDOK, 0);
            return box != nullptr;
        },
        kStepWaitMs);
    if (box == nullptr) {
        HWND other = WaitForAnyDialog(nullptr, IDOK, 1000);
        return Fail("no success box from Zendrel" +
                    (other ? ": saw \"" + WindowCaption(other) + "\": " + MessageBoxText(other)
                           : std::string()));
    }
    std::string text = MessageBoxText(box);
    Shot(shots, box, "zendrel-installed");
    PressButton(box, IDOK);
    WaitGone(box);
    DWORD code = 0;
    if (!download.WaitForExit(&code, kStepWaitMs))
        return Fail("the downloader did not end");
    if (!replaced.empty())
        std::printf("tour: machine 2: Zendrel asked \"%s\", answered Yes\n", replaced.c_str());
    std::printf("tour: machine 2: OrvDL listed %d file(s) of the exchange, fetched %s and started "
                "Zendrel, which said \"%s\"\n",
                listed, name.c_str(), text.c_str());
    return 0;
}

int Uninstall(const std::string& uninstaller, const std::string& shots) {
    ProgramRun run;
    if (!run.Start(uninstaller, ""))
        return Fail("cannot start " + uninstaller);
    HWND question = WaitForAnyDialog(nullptr, IDYES);
    if (question == nullptr)
        return Fail("the uninstaller asked nothing");
    Shot(shots, question, "uninstall-confirm");
    PressButton(question, IDYES);
    WaitGone(question);
    HWND done = WaitForAnyDialog(nullptr, IDOK);
    if (done == nullptr)
        return Fail("the uninstaller showed no last box");
    std::string text = MessageBoxText(done);
    Shot(shots, done, "uninstall-done");
    PressButton(done, IDOK);
    WaitGone(done);
    // The uninstaller ends from its copy in the temporary folder once its own file is gone.
    bool gone = WaitUntil(
        [&] { return GetFileAttributesA(uninstaller.c_str()) == INVALID_FILE_ATTRIBUTES; },
        kStepWaitMs);
    if (!gone)
        return Fail("the uninstaller's own file stayed: " + uninstaller);
    // It is still starting its clean-up copy: ended now, it would leave that copy half-started
    // for good. Let it end by itself.
    DWORD exitCode = 0;
    if (!run.WaitForExit(&exitCode, kStepWaitMs))
        return Fail("the uninstaller did not end after its last box");
    if (exitCode != 0)
        return Fail("the uninstaller ended with exit code " + std::to_string(exitCode));
    for (char& c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    std::printf("tour: machine 2: the uninstaller removed the product: \"%s\"\n", text.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    InitCommonControls();
    std::string step = argc > 1 ? argv[1] : "";
    if (step == "upload" && argc == 5)
        return Upload(argv[2], argv[3], argv[4]);
    if (step == "download" && argc == 5)
        return Download(argv[2], argv[3], argv[4]);
    if (step == "uninstall" && argc == 4)
        return Uninstall(argv[2], argv[3]);
    std::fprintf(stderr, "usage: tour_steps upload ZENDREL SKIN SHOTS | download ORVDL NAME SHOTS"
                         " | uninstall UNINSTALLER SHOTS\n");
    return 2;
}
