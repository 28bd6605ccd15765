#include "WizardPages.h"

#include "BoundedText.h"
#include "FileKinds.h"
#include "GameFolder.h"
#include "PageRules.h"
#include "ResourceIds.h"
#include "TransferCalls.h"
#include "UploadWizard.h"
#include "WizardKinds.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>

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
static_assert(kChooseFileFlags == 0x180C);

bool IsClick(WPARAM wParam) {
    return HIWORD(wParam) == BN_CLICKED;
}

// Browse on the file page.
void ChooseUploadFile(HWND page) {
    char instruction[256] = {};
    GetDlgItemTextA(page, IDC_FILE_INSTRUCTION, instruction, sizeof instruction);
    const WizardKind* kind = WizardKindByInstruction(instruction);
    if (kind == nullptr)
        kind = &kWizardKinds[0];
    char filter[128];
    BuildDialogFilter(*kind, filter, sizeof filter);
    char folder[kKindFolderCapacity];
    BuildKindFolder(GetGameFolder(), kind->kind, folder, sizeof folder);

    char path[260] = {};
    char name[260] = {};
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = page;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrFileTitle = name;
    dialog.nMaxFileTitle = sizeof name;
    dialog.lpstrInitialDir = folder[0] != '\0' ? folder : nullptr;
    dialog.lpstrTitle = instruction;
    dialog.Flags = kChooseFileFlags;
    if (!GetOpenFileNameA(&dialog))
        return;

    ChosenPath check = CheckChosenPath(instruction, path);
    if (check == ChosenPath::Valid) {
        SetDlgItemTextA(page, IDC_FILE_PATH, path);
        SetDlgItemTextA(page, IDC_FILE_NAME, name);
        SetFrameControl(page, IDC_FRAME_NEXT, true);
        return;
    }
    if (check == ChosenPath::NotBitmap)
        MessageBoxA(page, kNotBitmapText, kInvalidFileCaption, MB_OK);
    char text[160];
    std::snprintf(text, sizeof text, kInvalidFileFormat, FilterExtension(*kind).text);
    MessageBoxA(page, text, kInvalidFileCaption, MB_OK);
}

// Browse on the attachment page.
void ChooseTextFile(HWND page) {
    char path[256] = {};
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = page;
    dialog.lpstrFilter = kTextFileFilter;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrTitle = kTextFileTitle;
    dialog.Flags = OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&dialog))
        return;
    if (FO_GetFileSize(path) > kTextFileLimit) {
        MessageBoxA(page, kTextFileTooBigText, kTextFileTooBigCaption, MB_OK);
        return;
    }
    SetDlgItemTextA(page, IDC_ATTACH_PATH, path);
}

} // namespace

void SetFrameControl(HWND page, int id, bool enabled) {
    SendMessageA(GetParent(page), enabled ? WZ_ENABLE_CONTROL : WZ_DISABLE_CONTROL,
                 static_cast<WPARAM>(id), 0);
}

void SelectKind(HWND kindPage, int id) {
    const WizardKind* kind = WizardKindById(id);
    if (kind == nullptr)
        return;
    CheckRadioButton(kindPage, kWizardKinds[0].id, kWizardKinds[kWizardKindCount - 1].id, id);
    SetDlgItemTextA(kindPage, IDC_KIND_DESCRIPTION, kind->description);
}

void UpdateDescriptionNext(HWND page) {
    // Only whether the fields hold text matters: one character of each is enough to decide.
    char author[2] = {};
    char description[2] = {};
    GetDlgItemTextA(page, IDC_DESC_AUTHOR, author, sizeof author);
    GetDlgItemTextA(page, IDC_DESC_TEXT, description, sizeof description);
    PageEntries entries;
    entries.authorName = author;
    entries.description = description;
    SetFrameControl(page, IDC_FRAME_NEXT, NextEnabled(PAGE_DESCRIPTION, entries));
}

void OnNoAttachmentClicked(HWND page) {
    bool ticked = IsDlgButtonChecked(page, IDC_ATTACH_NONE) == BST_CHECKED;
    SetDlgItemTextA(page, IDC_ATTACH_PATH, kNoTextFile);
    EnableWindow(GetDlgItem(page, IDC_ATTACH_PATH), !ticked);
    EnableWindow(GetDlgItem(page, IDC_ATTACH_BROWSE), !ticked);
    if (ticked)
        SetFrameControl(page, IDC_FRAME_NEXT, true);
}

void OpenWebSitePage(HWND owner, const char* path) {
    char url[512];
    CopyText(url, sizeof url, ZENDREL_WEB_SITE);
    AppendText(url, sizeof url, path);
    ShellExecuteA(owner, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG)
        return FALSE;
    SetFrameControl(page, IDC_FRAME_BACK, false);
    SetDlgItemTextA(page, IDC_WELCOME_TOP, kWelcomeTop);
    SetDlgItemTextA(page, IDC_WELCOME_MIDDLE, kWelcomeMiddle);
    SetDlgItemTextA(page, IDC_WELCOME_BOTTOM, kWelcomeBottom);
    return TRUE;
}

INT_PTR CALLBACK KindPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetFrameControl(page, IDC_FRAME_BACK, true);
        SelectKind(page, kKindSkin);
        return TRUE;
    case WM_COMMAND:
        if (IsClick(wParam) && WizardKindById(LOWORD(wParam)) != nullptr) {
            SelectKind(page, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK FilePageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetFrameControl(page, IDC_FRAME_NEXT, false);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_FILE_BROWSE && IsClick(wParam)) {
            ChooseUploadFile(page);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK DescriptionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_SHOWWINDOW:
        if (wParam)
            UpdateDescriptionNext(page);
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE) {
            UpdateDescriptionNext(page);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK AttachmentPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (!IsClick(wParam))
            return FALSE;
        if (LOWORD(wParam) == IDC_ATTACH_NONE) {
            OnNoAttachmentClicked(page);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_ATTACH_BROWSE) {
            ChooseTextFile(page);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK ReadyPageProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

INT_PTR CALLBACK SuccessPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SUCCESS_SEARCH && IsClick(wParam)) {
            OpenWebSitePage(page, "/help");
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
