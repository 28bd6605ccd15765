/*
 * Runs the installer's dialog as a small state machine whose state is m_pageState. ShowPage
 * applies a page's layout and stores the state; GoNext, GoBack and ConfirmCancel then decide from
 * that state what a button does. The installation runs synchronously inside the Next command that
 * opens the copying page, and that page moves on by itself when the work succeeds. Painting is
 * separate: PaintProgress reads the page state and the byte counts of m_progress whenever WM_PAINT
 * arrives.
 */
#include "SetupDialog.h"

#include "AppStrings.h"
#include "BoundedText.h"
#include "Centring.h"
#include "FileSystem.h"
#include "FolderPicker.h"
#include "UiHelpers.h"
#include "Win32Owners.h"
#include "core/LogEntries.h"
#include "core/MemberTags.h"
#include "core/SetupPages.h"
#include "core/SwitchGrammar.h"
#include "res/resource.h"

#include <cstdio>
#include <initializer_list>

namespace {

constexpr const char* kDisplayNameTag = "<DISP NAME>";

// The controls that frame the folder on the destination page.
constexpr int kFolderControls[] = {IDC_FOLDER_GROUP, IDC_PRODUCT_FOLDER, IDC_BROWSE};

// A text loaded with its display name in place may grow past one string's 255 characters.
constexpr size_t kLoadedTextCapacity = 2 * kAppStringCapacity;

// Keep leaves the control as earlier pages left it, so a page's look can depend on the path that
// led to it.
void ApplyEnabled(HWND dialog, int id, ControlChange change) {
    if (change != ControlChange::Keep)
        EnableWindow(GetDlgItem(dialog, id), change == ControlChange::On);
}

// One line of a one-pixel solid pen of colour from `from` through `corner` to `to`, the end
// point left out as LineTo does.
void DrawEdge(HDC dc, int colour, POINT from, POINT corner, POINT to) {
    // The pen is declared before the selection, so the selection is destroyed first. A GDI pen
    // must not be deleted while it is still selected into a device context.
    PenHandle pen(CreatePen(PS_SOLID, 1, GetSysColor(colour)));
    SelectedObject selected(dc, pen.Get());
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, corner.x, corner.y);
    LineTo(dc, to.x, to.y);
}

// The place of the bar: the hidden list box's rectangle in the dialog's client coordinates.
bool BarPlace(HWND dialog, RECT* place) {
    RECT bar;
    // This fails when the control does not exist; the callers then neither invalidate nor draw
    // anything.
    if (!GetWindowRect(GetDlgItem(dialog, IDC_PROGRESS_BAR), &bar))
        return false;
    POINT corners[2] = {{bar.left, bar.top}, {bar.right, bar.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    *place = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

// Has the bar's place painted again (its background erased first): when a page shows the bar or
// stops showing it, before any progress is reported.
void InvalidateBar(HWND dialog) {
    RECT place;
    if (BarPlace(dialog, &place))
        InvalidateRect(dialog, &place, TRUE);
}

void FillWithColour(HDC dc, const RECT& part, int colour) {
    BrushHandle brush(CreateSolidBrush(GetSysColor(colour)));
    FillRect(dc, &part, brush.Get());
}

} // namespace

SetupDialog::SetupDialog(Installer& installer, HINSTANCE instance, HWND owner)
    : m_installer(installer), m_instance(instance), m_owner(owner), m_progress(instance) {}

void SetupDialog::RunDialog() {
    RunModal(m_instance, IDD_SETUP, m_owner);
}

INT_PTR SetupDialog::OnMessage(UINT message, WPARAM, LPARAM) {
    if (message != WM_PAINT)
        return FALSE;
    // PaintProgress has to run for every WM_PAINT, even on a page without a bar: its BeginPaint
    // validates the update region, and without that Windows would keep sending the message.
    PaintProgress();
    return TRUE;
}

INT_PTR SetupDialog::OnInitDialog() {
    // The progress object gets its window before a page is shown, since the copying page hands it
    // to the installer.
    m_progress.ShowIn(Window());
    if (m_installer.ProductFolder()[0] != '\0')
        SetDlgItemTextA(Window(), IDC_PRODUCT_FOLDER, m_installer.ProductFolder());
    CentreWindow(Window());
    PositionPicture();
    ShowDestinationPage();
    return TRUE;
}

// The first switch separates foreign ids, which return false, from the dialog's own commands.
// Those return true even when the command is ignored because its button is unavailable.
bool SetupDialog::OnCommand(WORD id, WORD) {
    switch (id) {
    case IDCANCEL:
    case IDC_BROWSE:
    case IDC_NEXT:
    case IDC_BACK:
        break;
    default:
        return false;
    }
    // A command of a button that the page has hidden or disabled starts nothing: during the
    // copying it would run a second installation inside the first.
    if (!CommandAvailable(id))
        return true;
    switch (id) {
    case IDCANCEL:
        ConfirmCancel();
        break;
    case IDC_BROWSE:
        OnBrowse();
        break;
    case IDC_NEXT:
        GoNext();
        break;
    // Only IDC_BACK can arrive here, because the first switch has already turned other ids away.
    default:
        GoBack();
        break;
    }
    return true;
}

bool SetupDialog::CommandAvailable(WORD id) const {
    HWND control = GetDlgItem(Window(), id);
    return control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control);
}

// Places the picture in the area left of the instructions and above the folder group, keeping its
// size. If one of the three rectangles cannot be read, the picture stays where it is.
void SetupDialog::PositionPicture() {
    HWND picture = GetDlgItem(Window(), IDC_PICTURE);
    RECT pictureFrame, instructions, group;
    if (picture == nullptr || !GetWindowRect(picture, &pictureFrame) ||
        !GetWindowRect(GetDlgItem(Window(), IDC_INSTRUCTIONS), &instructions) ||
        !GetWindowRect(GetDlgItem(Window(), IDC_FOLDER_GROUP), &group))
        return;
    // GetWindowRect gives screen coordinates, but MoveWindow places a child relative to the
    // parent's client area. With the client origin at x = 100 and the instructions starting at
    // 300, the room passed on is 200 wide.
    POINT origin = {0, 0};
    ClientToScreen(Window(), &origin);
    long width = pictureFrame.right - pictureFrame.left;
    long height = pictureFrame.bottom - pictureFrame.top;
    MoveWindow(picture, CentredOffset(instructions.left - origin.x, width),
               CentredOffset(group.top - origin.y, height), width, height, FALSE);
}

void SetupDialog::LoadText(UINT id, char* text, size_t cap) {
    LoadAppString(m_instance, id, text, cap);
    ReplaceTag(text, cap, kDisplayNameTag, m_installer.DisplayName(), true);
}

void SetupDialog::SetInstructions(UINT id1, UINT id2, UINT id3, UINT id4, UINT id5, UINT id6,
                                  UINT id7, UINT id8, UINT id9) {
    const UINT ids[] = {id1, id2, id3, id4, id5, id6, id7, id8, id9};
    char text[kInstructionsCapacity] = "";
    // A zero id is skipped and does not end the list, so later ids still add their text.
    for (UINT id : ids) {
        if (id == 0)
            continue;
        char part[kLoadedTextCapacity];
        LoadText(id, part, sizeof part);
        AppendInstruction(text, sizeof text, part);
    }
    SetDlgItemTextA(Window(), IDC_INSTRUCTIONS, text);
}

void SetupDialog::ShowFolderControls(bool show) {
    for (int id : kFolderControls)
        ShowWindow(GetDlgItem(Window(), id), show ? SW_SHOW : SW_HIDE);
}

void SetupDialog::ShowProgressText(bool show) {
    ShowWindow(GetDlgItem(Window(), IDC_PROGRESS_TEXT), show ? SW_SHOW : SW_HIDE);
}

// Used when the copying step is over, whether or not the log could be started. It must come before
// the page change, so that the new page's layout has the last word on its buttons.
void SetupDialog::EnableNavigation() {
    for (int id : {IDC_BACK, IDC_NEXT, IDCANCEL})
        EnableWindow(GetDlgItem(Window(), id), TRUE);
}

int SetupDialog::ShowTextBox(UINT textId, const char* argument, UINT captionId, UINT type) {
    char format[kLoadedTextCapacity];
    char caption[kLoadedTextCapacity];
    LoadText(textId, format, sizeof format);
    LoadText(captionId, caption, sizeof caption);
    char text[kLoadedTextCapacity + kInstallerTextCapacity];
    // Without an argument the text is copied and not formatted, so a percent sign in it stays as
    // it is.
    if (argument != nullptr)
        std::snprintf(text, sizeof text, format, argument);
    else
        CopyTextCut(text, sizeof text, format);
    return MessageBoxA(Window(), text, caption, type);
}

void SetupDialog::ShowPage(int page) {
    const SetupPageLayout* layout = FindPageLayout(page);
    // An unknown page changes nothing, and m_pageState keeps naming the page that is still on
    // screen.
    if (layout == nullptr)
        return;
    if (layout->folderControls != ControlChange::Keep)
        ShowFolderControls(layout->folderControls == ControlChange::On);
    if (layout->progressText != ControlChange::Keep)
        ShowProgressText(layout->progressText == ControlChange::On);
    ApplyEnabled(Window(), IDC_BACK, layout->back);
    ApplyEnabled(Window(), IDC_NEXT, layout->next);
    ApplyEnabled(Window(), IDCANCEL, layout->cancel);
    // Cancel turns into the finishing button here. No other code in the dialog sets its label
    // back, so it keeps this text until the dialog ends.
    if (layout->cancelReadsFinished) {
        char label[kLoadedTextCapacity];
        LoadText(IDS_FINISHED_LABEL, label, sizeof label);
        SetDlgItemTextA(Window(), IDCANCEL, label);
    }
    char title[kLoadedTextCapacity];
    LoadText(layout->titleId, title, sizeof title);
    SetWindowTextA(Window(), title);
    const unsigned* ids = layout->instructionIds;
    // A layout holds four ids; the other five parameters default to 0 and are skipped.
    SetInstructions(ids[0], ids[1], ids[2], ids[3]);
    // This must be worked out before m_pageState is overwritten, or the page would be compared
    // with itself and the bar would not be repainted. It is true both when the bar appears and
    // when it goes away.
    bool barChanges = PageShowsProgressBar(layout->page) != PageShowsProgressBar(m_pageState);
    m_pageState = layout->page;
    if (barChanges)
        InvalidateBar(Window());
}

void SetupDialog::ShowDestinationPage() {
    ShowPage(SETUP_PAGE_DESTINATION);
}

void SetupDialog::ShowConfirmPage() {
    ShowPage(SETUP_PAGE_CONFIRM);
}

// Shows the page first, so that its layout is in force while the work runs, then starts the log,
// installs the members and registers the products, in that order. The call returns only after the
// next page has been handled as well, since it ends in GoNext.
void SetupDialog::ShowCopyingPage() {
    ShowPage(SETUP_PAGE_COPYING);
    const char* productFolder = m_installer.ProductFolder();
    if (!m_installer.StartLog(productFolder)) {
        ShowTextBox(IDS_CREATE_FOLDER_FAILED, productFolder, IDS_CREATE_FOLDER_FAILED_CAPTION,
                    MB_OK | MB_ICONSTOP);
        // No member has been installed yet, so the user is taken back a page and can choose
        // another folder or try again.
        EnableNavigation();
        GoBack();
        return;
    }
    m_progress.BeginBusy();
    bool installed = m_installer.InstallMembers(m_progress);
    // Ends the busy state before the result is looked at, so that success and failure both leave
    // it.
    m_progress.EndBusy();
    if (!installed) {
        ShowTextBox(IDS_EXTRACT_FAILED, nullptr, IDS_EXTRACT_FAILED_CAPTION, MB_OK | MB_ICONSTOP);
        // PostQuitMessage only posts WM_QUIT and comes straight back. The return below is what
        // keeps RegisterProducts from running after a failed copy.
        PostQuitMessage(-1);
        return;
    }
    char text[kLoadedTextCapacity];
    LoadText(IDS_UPDATING_SYSTEM, text, sizeof text);
    SetProgressText(text);
    m_installer.RegisterProducts(m_progress);
    LoadText(IDS_PROGRESS_COMPLETE, text, sizeof text);
    SetProgressText(text);
    EnableNavigation();
    // ShowPage has stored the copying page as the state, so this leads to the page after it
    // without a click.
    GoNext();
}

void SetupDialog::ShowCompletePage() {
    ShowPage(SETUP_PAGE_COMPLETE);
    ShowTextBox(IDS_SUCCESS_MESSAGE, nullptr, IDS_SUCCESS_CAPTION, MB_OK | MB_ICONINFORMATION);
    // Reached only when the message box has been closed, so the user sees the success text before
    // the quit message takes effect. The exit code 0 contrasts with the -1 of a failed extraction.
    PostQuitMessage(0);
}

void SetupDialog::GoNext() {
    switch (PageAfter(m_pageState)) {
    case SETUP_PAGE_CONFIRM:
        ShowConfirmPage();
        break;
    case SETUP_PAGE_COPYING:
        ShowCopyingPage();
        break;
    case SETUP_PAGE_COMPLETE:
        ShowCompletePage();
        break;
    // Without a following page that is handled here, the command has no effect.
    default:
        break;
    }
}

void SetupDialog::GoBack() {
    switch (PageBefore(m_pageState)) {
    case SETUP_PAGE_DESTINATION:
        ShowDestinationPage();
        break;
    case SETUP_PAGE_CONFIRM:
        ShowConfirmPage();
        break;
    default:
        break;
    }
}

// What Cancel does depends on the page: it ends the dialog as finished, asks first, or does
// nothing. With the question, only Yes ends the dialog, and RunModal's result is not passed on by
// RunDialog.
void SetupDialog::ConfirmCancel() {
    switch (CancelActionFor(m_pageState)) {
    case CancelAction::EndWithoutAsking:
        EndDialog(Window(), kSetupResultFinished);
        break;
    case CancelAction::Ask:
        if (ShowTextBox(IDS_CANCEL_QUESTION, nullptr, IDS_CANCEL_CAPTION, MB_YESNO) == IDYES)
            EndDialog(Window(), kSetupResultCancelled);
        break;
    case CancelAction::Ignore:
        break;
    }
}

// Lets the user pick a folder and takes it over only after the checks have passed. Each early
// return leaves the installer's folder and the displayed one as they were.
void SetupDialog::OnBrowse() {
    char shown[kInstallerTextCapacity] = "";
    GetDlgItemTextA(Window(), IDC_PRODUCT_FOLDER, shown, sizeof shown);
    FolderPicker picker(m_instance, Window(), shown);
    if (!picker.Run())
        return;
    char folder[kInstallerTextCapacity];
    (void)CopyText(folder, sizeof folder, picker.Path()); // the picker's path is as large
    RemoveTrailingBackslash(folder);
    // Checked before the folder is looked for or made, so a path the log could not hold does not
    // lead to a new folder on disk.
    if (!IsLoggableFolder(folder)) {
        ShowTextBox(IDS_CREATE_FOLDER_FAILED, folder, IDS_CREATE_FOLDER_FAILED_CAPTION,
                    MB_OK | MB_ICONSTOP);
        return;
    }
    if (!FolderExists(folder)) {
        if (ShowTextBox(IDS_CREATE_FOLDER_QUESTION, folder, IDS_CREATE_FOLDER_CAPTION, MB_YESNO) !=
            IDYES)
            return;
        if (!m_installer.StartLog(folder)) {
            ShowTextBox(IDS_CREATE_FOLDER_FAILED, folder, IDS_CREATE_FOLDER_FAILED_CAPTION,
                        MB_OK | MB_ICONSTOP);
            return;
        }
        // The log of a folder made here is written at once: it stays if the folder is left.
        m_installer.FinishLog();
    }
    m_installer.SetProductFolder(folder);
    // The text is read back from the installer, so the dialog shows the folder that will really be
    // used.
    SetDlgItemTextA(Window(), IDC_PRODUCT_FOLDER, m_installer.ProductFolder());
}

void SetupDialog::PaintProgress() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Window(), &paint);
    RECT bar;
    if (PageShowsProgressBar(m_pageState) && BarPlace(Window(), &bar)) {
        long l = bar.left, t = bar.top, x = bar.right, b = bar.bottom;
        // Four edges form two nested one-pixel rings: dark lines at the left and top, light lines
        // at the right and bottom, which makes the bar look sunken.
        DrawEdge(dc, COLOR_BTNSHADOW, {l, b - 2}, {l, t}, {x - 1, t});
        DrawEdge(dc, COLOR_3DDKSHADOW, {l + 1, b - 3}, {l + 1, t + 1}, {x - 2, t + 1});
        DrawEdge(dc, COLOR_3DLIGHT, {l + 1, b - 2}, {x - 2, b - 2}, {x - 2, t + 1});
        DrawEdge(dc, COLOR_3DHILIGHT, {l, b - 1}, {x - 1, b - 1}, {x - 1, t});
        RECT inner = bar;
        // Takes off the two pixels of the frame on each side. A bar from (0, 0) to (100, 20)
        // leaves an interior from (2, 2) to (98, 18), 96 pixels wide.
        InflateRect(&inner, -2, -2);
        long filled = ProgressFillWidth(inner.right - inner.left, m_progress.BytesDone(),
                                        m_progress.BytesTotal());
        // The two parts meet at the same x, so they neither overlap nor leave a gap. In the
        // interior above, a fill of 48 gives 2 to 50 as done and 50 to 98 as the rest.
        RECT done = {inner.left, inner.top, inner.left + filled, inner.bottom};
        RECT rest = {inner.left + filled, inner.top, inner.right, inner.bottom};
        FillWithColour(dc, done, COLOR_HIGHLIGHT);
        FillWithColour(dc, rest, COLOR_WINDOW);
    }
    EndPaint(Window(), &paint);
}

void SetupDialog::SetProgressText(const char* text) {
    SetDlgItemTextA(Window(), IDC_PROGRESS_TEXT, text);
}
