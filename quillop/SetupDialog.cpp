// The setup dialog (template 130): four pages in one frame, the painted progress bar, Cancel and
// its question, Browse with the folder picker, and the run of the installation on page 3.
#include "Installer.h"

#include "BoundedText.h"
#include "FolderPicker.h"
#include "core/LogEntries.h"
#include "core/SetupPages.h"
#include "res/resource.h"

#include <cstdio>
#include <initializer_list>

namespace {

constexpr const char* kDisplayNameTag = "<DISP NAME>";

// The controls that frame the folder on the destination page.
constexpr int kFolderControls[] = {IDC_FOLDER_GROUP, IDC_PRODUCT_FOLDER, IDC_BROWSE};

// A text loaded with its display name in place may grow past one string's 255 characters.
constexpr size_t kLoadedTextCapacity = 2 * kAppStringCapacity;

void ApplyEnabled(HWND dialog, int id, ControlChange change) {
    if (change != ControlChange::Keep)
        EnableWindow(GetDlgItem(dialog, id), change == ControlChange::On);
}

// One line of a one-pixel solid pen of colour from `from` through `corner` to `to`, the end
// point left out as LineTo does.
void DrawEdge(HDC dc, int colour, POINT from, POINT corner, POINT to) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, corner.x, corner.y);
    LineTo(dc, to.x, to.y);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// The place of the bar: the hidden list box's rectangle in the dialog's client coordinates.
bool BarPlace(HWND dialog, RECT* place) {
    RECT bar;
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
    HBRUSH brush = CreateSolidBrush(GetSysColor(colour));
    FillRect(dc, &part, brush);
    DeleteObject(brush);
}

} // namespace

INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    Installer* installer = GetCurrentInstaller();
    if (installer == nullptr)
        return FALSE;
    installer->SetDialogWindow(dialog);
    switch (message) {
    case WM_PAINT:
        installer->PaintProgress();
        return TRUE;
    case WM_INITDIALOG:
        installer->OnInitDialog();
        return TRUE;
    case WM_COMMAND:
        return installer->OnCommand(LOWORD(wParam)) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

void Installer::RunDialog() {
    DialogBoxParamA(m_instance, MAKEINTRESOURCEA(IDD_SETUP), m_parentWindow, SetupDialogProc, 0);
    // The dialog is gone: later message boxes must not name it as their owner.
    m_dialogWindow = nullptr;
}

void Installer::OnInitDialog() {
    if (m_productFolder[0] != '\0')
        SetDlgItemTextA(m_dialogWindow, IDC_PRODUCT_FOLDER, m_productFolder);
    CentreWindow(m_dialogWindow);
    PositionPicture();
    ShowDestinationPage();
}

bool Installer::OnCommand(WORD id) {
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
    default:
        GoBack();
        break;
    }
    return true;
}

bool Installer::CommandAvailable(WORD id) const {
    HWND control = GetDlgItem(m_dialogWindow, id);
    return control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control);
}

void CentreWindow(HWND window) {
    RECT frame;
    if (!GetWindowRect(window, &frame))
        return;
    long width = frame.right - frame.left;
    long height = frame.bottom - frame.top;
    MoveWindow(window, CentredOffset(GetSystemMetrics(SM_CXSCREEN), width),
               CentredOffset(GetSystemMetrics(SM_CYSCREEN), height), width, height, FALSE);
}

void Installer::PositionPicture() {
    HWND picture = GetDlgItem(m_dialogWindow, IDC_PICTURE);
    RECT pictureFrame, instructions, group;
    if (picture == nullptr || !GetWindowRect(picture, &pictureFrame) ||
        !GetWindowRect(GetDlgItem(m_dialogWindow, IDC_INSTRUCTIONS), &instructions) ||
        !GetWindowRect(GetDlgItem(m_dialogWindow, IDC_FOLDER_GROUP), &group))
        return;
    POINT origin = {0, 0};
    ClientToScreen(m_dialogWindow, &origin);
    long width = pictureFrame.right - pictureFrame.left;
    long height = pictureFrame.bottom - pictureFrame.top;
    MoveWindow(picture, CentredOffset(instructions.left - origin.x, width),
               CentredOffset(group.top - origin.y, height), width, height, FALSE);
}

void Installer::LoadText(UINT id, char* text, size_t cap) {
    LoadAppString(m_instance, id, text, cap);
    ReplaceTag(text, cap, kDisplayNameTag, m_displayName, true);
}

void Installer::SetInstructions(UINT id1, UINT id2, UINT id3, UINT id4, UINT id5, UINT id6,
                                UINT id7, UINT id8, UINT id9) {
    const UINT ids[] = {id1, id2, id3, id4, id5, id6, id7, id8, id9};
    char text[kInstructionsCapacity] = "";
    for (UINT id : ids) {
        if (id == 0)
            continue;
        char part[kLoadedTextCapacity];
        LoadText(id, part, sizeof part);
        AppendInstruction(text, sizeof text, part);
    }
    SetDlgItemTextA(m_dialogWindow, IDC_INSTRUCTIONS, text);
}

void Installer::ShowFolderControls(bool show) {
    for (int id : kFolderControls)
        ShowWindow(GetDlgItem(m_dialogWindow, id), show ? SW_SHOW : SW_HIDE);
}

void Installer::ShowProgressText(bool show) {
    ShowWindow(GetDlgItem(m_dialogWindow, IDC_PROGRESS_TEXT), show ? SW_SHOW : SW_HIDE);
}

void Installer::EnableNavigation() {
    for (int id : {IDC_BACK, IDC_NEXT, IDCANCEL})
        EnableWindow(GetDlgItem(m_dialogWindow, id), TRUE);
}

int Installer::ShowTextBox(UINT textId, const char* argument, UINT captionId, UINT type) {
    char format[kLoadedTextCapacity];
    char caption[kLoadedTextCapacity];
    LoadText(textId, format, sizeof format);
    LoadText(captionId, caption, sizeof caption);
    char text[kLoadedTextCapacity + kInstallerTextCapacity];
    if (argument != nullptr)
        std::snprintf(text, sizeof text, format, argument);
    else
        CopyText(text, sizeof text, format);
    return MessageBoxA(m_dialogWindow, text, caption, type);
}

void Installer::ShowPage(int page) {
    const SetupPageLayout* layout = FindPageLayout(page);
    if (layout == nullptr)
        return;
    if (layout->folderControls != ControlChange::Keep)
        ShowFolderControls(layout->folderControls == ControlChange::On);
    if (layout->progressText != ControlChange::Keep)
        ShowProgressText(layout->progressText == ControlChange::On);
    ApplyEnabled(m_dialogWindow, IDC_BACK, layout->back);
    ApplyEnabled(m_dialogWindow, IDC_NEXT, layout->next);
    ApplyEnabled(m_dialogWindow, IDCANCEL, layout->cancel);
    if (layout->cancelReadsFinished) {
        char label[kLoadedTextCapacity];
        LoadText(IDS_FINISHED_LABEL, label, sizeof label);
        SetDlgItemTextA(m_dialogWindow, IDCANCEL, label);
    }
    char title[kLoadedTextCapacity];
    LoadText(layout->titleId, title, sizeof title);
    SetWindowTextA(m_dialogWindow, title);
    const unsigned* ids = layout->instructionIds;
    SetInstructions(ids[0], ids[1], ids[2], ids[3]);
    bool barChanges = PageShowsProgressBar(layout->page) != PageShowsProgressBar(m_pageState);
    m_pageState = layout->page;
    if (barChanges)
        InvalidateBar(m_dialogWindow);
}

void Installer::ShowDestinationPage() {
    ShowPage(SETUP_PAGE_DESTINATION);
}

void Installer::ShowConfirmPage() {
    ShowPage(SETUP_PAGE_CONFIRM);
}

void Installer::ShowCopyingPage() {
    ShowPage(SETUP_PAGE_COPYING);
    if (!StartLog(m_productFolder)) {
        ShowTextBox(IDS_CREATE_FOLDER_FAILED, m_productFolder, IDS_CREATE_FOLDER_FAILED_CAPTION,
                    MB_OK | MB_ICONSTOP);
        EnableNavigation();
        GoBack();
        return;
    }
    if (!InstallMembers(true)) {
        ShowTextBox(IDS_EXTRACT_FAILED, nullptr, IDS_EXTRACT_FAILED_CAPTION, MB_OK | MB_ICONSTOP);
        PostQuitMessage(-1);
        return;
    }
    char text[kLoadedTextCapacity];
    LoadText(IDS_UPDATING_SYSTEM, text, sizeof text);
    SetProgressText(text);
    RegisterProducts();
    LoadText(IDS_PROGRESS_COMPLETE, text, sizeof text);
    SetProgressText(text);
    EnableNavigation();
    GoNext();
}

void Installer::ShowCompletePage() {
    ShowPage(SETUP_PAGE_COMPLETE);
    ShowTextBox(IDS_SUCCESS_MESSAGE, nullptr, IDS_SUCCESS_CAPTION, MB_OK | MB_ICONINFORMATION);
    PostQuitMessage(0);
}

void Installer::GoNext() {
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
    default:
        break;
    }
}

void Installer::GoBack() {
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

void Installer::ConfirmCancel() {
    switch (CancelActionFor(m_pageState)) {
    case CancelAction::EndWithoutAsking:
        EndDialog(m_dialogWindow, kSetupResultFinished);
        break;
    case CancelAction::Ask:
        if (ShowTextBox(IDS_CANCEL_QUESTION, nullptr, IDS_CANCEL_CAPTION, MB_YESNO) == IDYES)
            EndDialog(m_dialogWindow, kSetupResultCancelled);
        break;
    case CancelAction::Ignore:
        break;
    }
}

void Installer::OnBrowse() {
    char shown[kInstallerTextCapacity] = "";
    GetDlgItemTextA(m_dialogWindow, IDC_PRODUCT_FOLDER, shown, sizeof shown);
    FolderPicker picker(m_instance, m_dialogWindow, shown);
    if (!picker.Run())
        return;
    char folder[kInstallerTextCapacity];
    CopyText(folder, sizeof folder, picker.Path());
    RemoveTrailingBackslash(folder);
    if (!FolderExists(folder)) {
        if (ShowTextBox(IDS_CREATE_FOLDER_QUESTION, folder, IDS_CREATE_FOLDER_CAPTION, MB_YESNO) !=
            IDYES)
            return;
        if (!StartLog(folder)) {
            ShowTextBox(IDS_CREATE_FOLDER_FAILED, folder, IDS_CREATE_FOLDER_FAILED_CAPTION,
                        MB_OK | MB_ICONSTOP);
            return;
        }
        // The log of a folder made here is written at once: it stays if the folder is left.
        FinishLog();
    }
    CopyText(m_productFolder, sizeof m_productFolder, folder);
    SetDlgItemTextA(m_dialogWindow, IDC_PRODUCT_FOLDER, m_productFolder);
}

void Installer::PaintProgress() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_dialogWindow, &paint);
    RECT bar;
    if (PageShowsProgressBar(m_pageState) && BarPlace(m_dialogWindow, &bar)) {
        long l = bar.left, t = bar.top, x = bar.right, b = bar.bottom;
        DrawEdge(dc, COLOR_BTNSHADOW, {l, b - 2}, {l, t}, {x - 1, t});
        DrawEdge(dc, COLOR_3DDKSHADOW, {l + 1, b - 3}, {l + 1, t + 1}, {x - 2, t + 1});
        DrawEdge(dc, COLOR_3DLIGHT, {l + 1, b - 2}, {x - 2, b - 2}, {x - 2, t + 1});
        DrawEdge(dc, COLOR_3DHILIGHT, {l, b - 1}, {x - 1, b - 1}, {x - 1, t});
        RECT inner = bar;
        InflateRect(&inner, -2, -2);
        long filled = ProgressFillWidth(inner.right - inner.left, m_bytesDone, m_bytesTotal);
        RECT done = {inner.left, inner.top, inner.left + filled, inner.bottom};
        RECT rest = {inner.left + filled, inner.top, inner.right, inner.bottom};
        FillWithColour(dc, done, COLOR_HIGHLIGHT);
        FillWithColour(dc, rest, COLOR_WINDOW);
    }
    EndPaint(m_dialogWindow, &paint);
}
