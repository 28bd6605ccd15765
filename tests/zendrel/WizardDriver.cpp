/*
 * Operates the windows of the program under test from outside, through window handles and
 * messages. Pages are recognised by a control or text they contain, and the waiting functions poll
 * until the state is right, the deadline passes or the window or program is gone. Messages whose
 * result matters are sent with a timeout, so a hung program fails the call instead of blocking the
 * test. Clicks from ClickControl are posted, so callers must wait for their effect themselves.
 */
#include "WizardDriver.h"

#include "ResourceIds.h"

namespace {

constexpr DWORD kPollMs = 20;

// The open-file dialog's file name box: an edit, or in the explorer-style dialog a combo box
// (within a ComboBoxEx) whose edit takes the text.
constexpr int kFileNameEdit = 0x480;
constexpr int kFileNameCombo = 0x47c;

// A control that only the page has; the ready page has none and is known by its text.
struct PageMark {
    WizardPage page;
    const char* name;
    int controlId;
};

// A page without a row here is never recognised by IsPage, and PageName gives "?" for it. A
// controlId of 0 selects the search by text.
const PageMark kMarks[] = {
    {WizardPage::Welcome, "welcome", IDC_WELCOME_TOP},
    {WizardPage::Kind, "kind", IDC_KIND_DESCRIPTION},
    {WizardPage::File, "file", IDC_FILE_INSTRUCTION},
    {WizardPage::Description, "description", IDC_DESC_HEADING},
    {WizardPage::Attachment, "attachment", IDC_ATTACH_NONE},
    {WizardPage::Ready, "ready", 0},
    {WizardPage::Success, "success", IDC_SUCCESS_SEARCH},
};

// Compared whole with the caption of each child, so any change of wording in the wizard must be
// made here too.
constexpr const char* kReadyText = "You're done with all the steps and now get ready to Upload!";

struct ChildSearch {
    HWND found = nullptr;
};

// Returning FALSE ends the enumeration, so the first visible dialog wins. Pages that exist but are
// hidden are passed over.
BOOL CALLBACK FindVisibleDialog(HWND child, LPARAM parameter) {
    auto* search = reinterpret_cast<ChildSearch*>(parameter);
    if (IsWindowVisible(child) && WindowClass(child) == kDialogClass) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

struct TextSearch {
    const char* text;
    bool found = false;
};

BOOL CALLBACK FindText(HWND child, LPARAM parameter) {
    auto* search = reinterpret_cast<TextSearch*>(parameter);
    if (WindowCaption(child) == search->text) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

bool IsPage(HWND window, WizardPage page) {
    for (const PageMark& mark : kMarks) {
        if (mark.page != page)
            continue;
        // The control's existence is enough here; whether the page is visible was settled by
        // VisiblePage.
        if (mark.controlId != 0)
            return GetDlgItem(window, mark.controlId) != nullptr;
        TextSearch search{kReadyText};
        EnumChildWindows(window, FindText, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    return false;
}

// EnumChildWindows also visits nested children, which is how the edit inside a combo box within a
// ComboBoxEx is reached.
BOOL CALLBACK FindEdit(HWND child, LPARAM parameter) {
    if (WindowClass(child) != "Edit")
        return TRUE;
    *reinterpret_cast<HWND*>(parameter) = child;
    return FALSE;
}

} // namespace

const char* PageName(WizardPage page) {
    for (const PageMark& mark : kMarks) {
        if (mark.page == page)
            return mark.name;
    }
    return "?";
}

HWND VisiblePage(HWND frame) {
    ChildSearch search;
    EnumChildWindows(frame, FindVisibleDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The page is looked at before the clock, so even a timeout of 0 gets one look. The unsigned
// subtraction survives the wrap of GetTickCount: from 0xFFFFFFF0 to 0x10 it gives 32 ms. A frame
// that is destroyed ends the wait early.
HWND WaitForPage(HWND frame, WizardPage page, HWND notThis, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND shown = VisiblePage(frame);
        if (shown != nullptr && shown != notThis && IsPage(shown, page))
            return shown;
        if (!IsWindow(frame) || GetTickCount() - start >= timeoutMs)
            return nullptr;
        Sleep(kPollMs);
    }
}

bool TypeText(HWND dialog, int id, const std::string& text) {
    HWND edit = GetDlgItem(dialog, id);
    DWORD_PTR result = 0;
    // Windows carries the text of WM_SETTEXT across to the other process, so a pointer into this
    // one can be passed.
    if (edit == nullptr ||
        !SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                             SMTO_ABORTIFHUNG, kDefaultWaitMs, &result))
        return false;
    // Success means that the dialog processed the notification in time; what it returned is
    // ignored.
    return SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE),
                               reinterpret_cast<LPARAM>(edit), SMTO_ABORTIFHUNG, kDefaultWaitMs,
                               &result) != 0;
}

bool ClickControl(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // Posted, not sent: a click that opens a modal box would keep a sent message from returning
    // until the box closed, and the test could not go on to answer it. True therefore means
    // queued, not handled.
    return control != nullptr && PostMessageA(control, BM_CLICK, 0, 0) != 0;
}

bool IsChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    DWORD_PTR state = 0;
    // A missing control, a timeout and the indeterminate state all count as not checked.
    return control != nullptr &&
           SendMessageTimeoutA(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kDefaultWaitMs,
                               &state) &&
           state == BST_CHECKED;
}

bool AnswerOpenFileDialog(const ProgramRun& run, const std::string& title,
                          const std::string& path) {
    HWND dialog = run.WaitForWindow(kDialogClass, title.c_str());
    if (dialog == nullptr)
        return false;
    // The plain edit is tried first. If it is absent, box stays null unless FindEdit finds an edit
    // inside the combo box.
    HWND box = GetDlgItem(dialog, kFileNameEdit);
    if (box == nullptr) {
        HWND combo = GetDlgItem(dialog, kFileNameCombo);
        if (combo != nullptr)
            EnumChildWindows(combo, FindEdit, reinterpret_cast<LPARAM>(&box));
    }
    DWORD_PTR result = 0;
    if (box == nullptr ||
        !SendMessageTimeoutA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                             SMTO_ABORTIFHUNG, kDefaultWaitMs, &result) ||
        !PressButton(dialog, IDOK))
        return false;
    return run.WaitUntilGone(dialog);
}

bool WaitForEnabled(HWND window, bool enabled, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    // The BOOL is reduced to true or false before the comparison, since Windows promises only a
    // nonzero value.
    while ((IsWindowEnabled(window) != FALSE) != enabled) {
        if (!IsWindow(window) || GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(kPollMs);
    }
    return true;
}

bool WaitForControlText(HWND dialog, int id, const std::string& text, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    // The control is looked up again on each round, so one that is created or replaced during the
    // wait is still found.
    while (WindowCaption(GetDlgItem(dialog, id)) != text) {
        if (!IsWindow(dialog) || GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(kPollMs);
    }
    return true;
}

// The caption alone may not be enough: the sign-in dialog and its question to create an account
// share one. The fixture tells them apart by id, the account edit for the first and IDYES for the
// second.
HWND WaitForDialogWith(const ProgramRun& run, const char* caption, int id, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        for (HWND window : run.Windows(kDialogClass)) {
            if (IsWindowVisible(window) && WindowCaption(window) == caption &&
                GetDlgItem(window, id) != nullptr)
                return window;
        }
        // A program that has ended can show no more dialogs, so the rest of the timeout is not
        // waited out.
        if (!run.IsRunning() || GetTickCount() - start >= timeoutMs)
            return nullptr;
        Sleep(kPollMs);
    }
}
