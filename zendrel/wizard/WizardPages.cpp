/*
 * Sets up the upload wizard's pages, answers their buttons and edits, and passes what the user
 * chose to the shared WizardPageHost. Control arrives through the overridden OnInitDialog,
 * OnCommand and OnMessage handlers, while public methods such as OfferChanges and TickNoAttachment
 * let other code prepare a page. A page object lives only while its page is entered, so the kind,
 * the chosen file and the text file are kept in the host. Back and Next belong to the frame and
 * keep their state from page to page, so a page that needs them otherwise must set them through
 * the host.
 */
#include "WizardPages.h"

#include "BoundedText.h"
#include "FileKinds.h"
#include "GameFolder.h"
#include "NameRefusal.h"
#include "PageRules.h"
#include "ResourceIds.h"
#include "TransferCalls.h"
#include "UploadPlan.h"
#include "WizardKinds.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#ifndef ZENDREL_WEB_SITE
#error "ZENDREL_WEB_SITE names the product web site's base address"
#endif

namespace {

constexpr const char* kWelcomeTop = "Welcome to the Orvelnet's file exchanging program, Trazzle.";
constexpr const char* kWelcomeMiddle =
    "With Trazzle for Gorvath you can easily exchange Skins, Faces, Logos and Vehicle Config "
    "files's.  This will allow other Gorvath players to easily download and install the files "
    "that you create.";
constexpr const char* kWelcomeBottom =
    "Just a few clicks of the Next Button and you'll be uploading your files in style with "
    "Trazzle!";

constexpr const char* kInvalidFileCaption = "Invalid file";
constexpr const char* kNotBitmapText =
    "You selected an invalid file, or a file with a wrong extension.  Please select a Bitmap file";
constexpr const char* kInvalidFileFormat =
    "You selected an invalid file, or a file with the wrong extension.  Please select a %s file";

// The dialog reads NUL-ended pairs until it meets an empty string. The NUL written last and the
// literal's own terminator together form that end mark.
constexpr const char* kTextFileFilter = "Text files (*.txt)\0*.txt\0";
constexpr const char* kTextFileTitle = "Choose a text file that has more info about your Map";
constexpr DWORD kTextFileLimit = 4096;
constexpr const char* kTextFileTooBigText =
    "In order for your text file to attach correctly it needs to be less than 4k in size (4096 "
    "bytes).";
constexpr const char* kTextFileTooBigCaption = "Text file too big!";

// Hide-read-only, no-change-folder, path-must-exist, file-must-exist.
constexpr DWORD kChooseFileFlags =
    OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
// The four flags are 0x4, 0x8, 0x800 and 0x1000, which add up to 0x180C.
static_assert(kChooseFileFlags == 0x180C);

// The open-file dialog's description, owned by owner, choosing into file (capacity cap).
OPENFILENAMEA FileDialog(HWND owner, const char* filter, char* file, DWORD cap, const char* title,
                         DWORD flags) {
    // The structure keeps the caller's pointers, so filter, file and title must stay alive until
    // the dialog has closed. The text in file is the name offered first, so the buffer must start
    // with a NUL when none is to be offered.
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = file;
    dialog.nMaxFile = cap;
    dialog.lpstrTitle = title;
    dialog.Flags = flags;
    return dialog;
}

} // namespace

INT_PTR WelcomePage::OnInitDialog() {
    // No page comes before this one. KindPage enables Back again when it starts.
    m_host.SetFrameControl(IDC_FRAME_BACK, false);
    SetDlgItemTextA(Window(), IDC_WELCOME_TOP, kWelcomeTop);
    SetDlgItemTextA(Window(), IDC_WELCOME_MIDDLE, kWelcomeMiddle);
    SetDlgItemTextA(Window(), IDC_WELCOME_BOTTOM, kWelcomeBottom);
    return TRUE;
}

INT_PTR KindPage::OnInitDialog() {
    m_host.SetFrameControl(IDC_FRAME_BACK, true);
    SelectKind(kKindSkin);
    return TRUE;
}

bool KindPage::OnCommand(WORD id, WORD code) {
    // An id outside the kind table is reported as not handled, even when it was a click.
    if (code != BN_CLICKED || WizardKindById(id) == nullptr)
        return false;
    SelectKind(id);
    return true;
}

// Changes only what the page shows: the host's kind is not set here. An id outside the table
// leaves the page as it was.
void KindPage::SelectKind(int id) {
    const WizardKind* kind = WizardKindById(id);
    if (kind == nullptr)
        return;
    // CheckRadioButton clears the ids from the table's first row to its last before it ticks id,
    // so the rows between must have ids within that range.
    CheckRadioButton(Window(), kWizardKinds[0].id, kWizardKinds[kWizardKindCount - 1].id, id);
    SetDlgItemTextA(Window(), IDC_KIND_DESCRIPTION, kind->description);
}

INT_PTR FilePage::OnInitDialog() {
    // Next stays disabled until ChooseUploadFile accepts a file.
    m_host.SetFrameControl(IDC_FRAME_NEXT, false);
    return TRUE;
}

bool FilePage::OnCommand(WORD id, WORD code) {
    if (id != IDC_FILE_BROWSE || code != BN_CLICKED)
        return false;
    ChooseUploadFile();
    return true;
}

// Asks for a file, checks its extension and then its name, and only then changes the page, the
// host and Next. A cancelled dialog or a refused file therefore leaves an earlier choice in force.
void FilePage::ChooseUploadFile() {
    const WizardKind* kind = WizardKindById(m_host.Kind());
    // A kind that is not in the table is treated as the table's first row, so the steps below can
    // rely on a row.
    if (kind == nullptr)
        kind = &kWizardKinds[0];
    char filter[128];
    BuildDialogFilter(*kind, filter, sizeof filter);
    char folder[kKindFolderCapacity];
    BuildKindFolder(GetGameFolder(), kind->kind, folder, sizeof folder);

    char path[260] = {};
    char name[260] = {};
    OPENFILENAMEA dialog =
        FileDialog(Window(), filter, path, sizeof path, kind->instruction, kChooseFileFlags);
    dialog.lpstrFileTitle = name;
    dialog.nMaxFileTitle = sizeof name;
    // Without a folder for the kind, null lets Windows pick the starting folder; an empty string
    // is not passed.
    dialog.lpstrInitialDir = folder[0] != '\0' ? folder : nullptr;
    if (!GetOpenFileNameA(&dialog))
        return;

    // The dialog's filter does not bind the user, who can type a name with another extension, so
    // the path is checked again.
    ChosenPath check = CheckChosenPath(*kind, path);
    if (check == ChosenPath::Valid) {
        // The file's name is the name it is sent under: one the exchange refuses is not taken.
        if (std::string refusal = RefusalOfSystemName(name); !refusal.empty()) {
            MessageBoxA(Window(), refusal.c_str(), kInvalidFileCaption, MB_OK);
            return;
        }
        SetDlgItemTextA(Window(), IDC_FILE_PATH, path);
        SetDlgItemTextA(Window(), IDC_FILE_NAME, name);
        // The host cuts the name to 31 characters but keeps the path, from which UploadFileName
        // takes the full name.
        m_host.SetChosenFile(path, name);
        m_host.SetFrameControl(IDC_FRAME_NEXT, true);
        return;
    }
    if (check == ChosenPath::NotBitmap)
        MessageBoxA(Window(), kNotBitmapText, kInvalidFileCaption, MB_OK);
    char text[160];
    std::snprintf(text, sizeof text, kInvalidFileFormat, FilterExtension(*kind).text);
    MessageBoxA(Window(), text, kInvalidFileCaption, MB_OK);
}

bool DescriptionPage::OnCommand(WORD, WORD code) {
    // The control's id is not looked at: a change in one of the page's edits is enough to decide
    // Next again.
    if (code != EN_CHANGE)
        return false;
    UpdateNext();
    return true;
}

INT_PTR DescriptionPage::OnMessage(UINT message, WPARAM wParam, LPARAM) {
    // wParam is nonzero when the page is being shown, so Next matches text already in the fields
    // before the user types.
    if (message == WM_SHOWWINDOW && wParam)
        UpdateNext();
    return FALSE;
}

void DescriptionPage::UpdateNext() {
    // Only whether the fields hold text matters: one character of each is enough to decide.
    char author[2] = {};
    char description[2] = {};
    GetDlgItemTextA(Window(), IDC_DESC_AUTHOR, author, sizeof author);
    GetDlgItemTextA(Window(), IDC_DESC_TEXT, description, sizeof description);
    PageEntries entries;
    entries.authorName = author;
    entries.description = description;
    // The file path in entries stays empty, which does not matter: NextEnabled reads only the
    // author and the description for this page.
    m_host.SetFrameControl(IDC_FRAME_NEXT, NextEnabled(PAGE_DESCRIPTION, entries));
}

void DescriptionPage::OfferChanges(bool offered) {
    HWND label = GetDlgItem(Window(), IDC_DESC_CHANGES_LABEL);
    HWND changes = GetDlgItem(Window(), IDC_DESC_CHANGES);
    ShowWindow(label, offered ? SW_SHOW : SW_HIDE);
    ShowWindow(changes, offered ? SW_SHOW : SW_HIDE);
    if (offered)
        return;
    // The template leaves the field's row below the description: without the field the
    // description edit reaches down to the field's bottom edge.
    HWND description = GetDlgItem(Window(), IDC_DESC_TEXT);
    RECT text = {};
    RECT field = {};
    if (!GetWindowRect(description, &text) || !GetWindowRect(changes, &field))
        return;
    // Both rectangles are in screen coordinates, so only their differences are used: a description
    // top at 100 and a field bottom at 260 give a height of 160. SWP_NOMOVE makes the two zeros
    // before the size count for nothing.
    SetWindowPos(description, nullptr, 0, 0, text.right - text.left, field.bottom - text.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool AttachmentPage::OnCommand(WORD id, WORD code) {
    if (code != BN_CLICKED)
        return false;
    if (id == IDC_ATTACH_NONE) {
        OnNoAttachmentClicked();
        return true;
    }
    if (id == IDC_ATTACH_BROWSE) {
        ChooseTextFile();
        return true;
    }
    return false;
}

// The label and the host's copy are set together so that what the user sees is what the upload
// takes.
void AttachmentPage::ShowTextFile(const char* path) {
    SetDlgItemTextA(Window(), IDC_ATTACH_PATH, path);
    m_host.SetTextFile(path);
}

void AttachmentPage::TickNoAttachment() {
    ShowTextFile(kNoTextFile);
    // CheckDlgButton sends no click notification, so the click handler is called directly
    // afterwards.
    CheckDlgButton(Window(), IDC_ATTACH_NONE, BST_CHECKED);
    OnNoAttachmentClicked();
}

// Reads the box's state after the click has changed it. Ticking disables the path and Browse, and
// clearing the box enables them again.
void AttachmentPage::OnNoAttachmentClicked() {
    bool ticked = IsDlgButtonChecked(Window(), IDC_ATTACH_NONE) == BST_CHECKED;
    // The text file is dropped on ticking and on clearing alike, so a path chosen earlier does not
    // come back when the box is cleared.
    ShowTextFile(kNoTextFile);
    EnableWindow(GetDlgItem(Window(), IDC_ATTACH_PATH), !ticked);
    EnableWindow(GetDlgItem(Window(), IDC_ATTACH_BROWSE), !ticked);
    if (ticked)
        m_host.SetFrameControl(IDC_FRAME_NEXT, true);
}

void AttachmentPage::ChooseTextFile() {
    char path[256] = {};
    OPENFILENAMEA dialog =
        FileDialog(Window(), kTextFileFilter, path, sizeof path, kTextFileTitle, OFN_HIDEREADONLY);
    if (!GetOpenFileNameA(&dialog))
        return;
    // The limit is checked before ShowTextFile, so a file of 4097 bytes is refused and the text
    // file shown before stays.
    if (CallFO_GetFileSize(path) > kTextFileLimit) {
        MessageBoxA(Window(), kTextFileTooBigText, kTextFileTooBigCaption, MB_OK);
        return;
    }
    ShowTextFile(path);
}

bool SuccessPage::OnCommand(WORD id, WORD code) {
    if (id != IDC_SUCCESS_SEARCH || code != BN_CLICKED)
        return false;
    OpenWebSitePage(Window(), "/help");
    return true;
}

void OpenWebSitePage(HWND owner, const char* path) {
    char url[512];
    // A cut address would open another page: none is opened.
    if (!CopyText(url, sizeof url, ZENDREL_WEB_SITE) || !AppendText(url, sizeof url, path))
        return;
    ShellExecuteA(owner, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}
