#include "FolderPicker.h"

#include "BoundedText.h"
#include "core/SetupPages.h"
#include "res/resource.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstdio>

namespace {

// The live picker, reached by its hook.
FolderPicker* g_currentPicker = nullptr;

// The controls of the file-open template that a folder choice does not need.
constexpr int kHiddenControls[] = {stc3, edt1, stc1, lst1, stc2, cmb1};

// The standard dialog ends, with its own result, on this command.
constexpr WORD kAbortCommand = IDABORT;

} // namespace

FolderPicker* GetCurrentPicker() {
    return g_currentPicker;
}

FolderPicker::FolderPicker(HINSTANCE instance, HWND owner, const char* path)
    : m_instance(instance), m_owner(owner), m_path(), m_accepted(false) {
    CopyText(m_path, sizeof m_path, path);
    g_currentPicker = this;
}

FolderPicker::~FolderPicker() {
    g_currentPicker = nullptr;
}

bool FolderPicker::Run() {
    char file[260] = ".";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_owner;
    dialog.hInstance = m_instance;
    dialog.lpstrFilter = "Directories (*.dir)\0*.dir\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.lpstrInitialDir = m_path;
    dialog.lpstrTitle = "Select the Installation Folder";
    dialog.Flags = OFN_HIDEREADONLY | OFN_NOVALIDATE | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    dialog.lpfnHook = FolderPickerHook;
    dialog.lpTemplateName = MAKEINTRESOURCEA(IDD_FOLDER_PICKER);
    GetOpenFileNameA(&dialog);
    return m_accepted;
}

void FolderPicker::OnPickerInit(HWND picker) {
    for (int id : kHiddenControls)
        ShowWindow(GetDlgItem(picker, id), SW_HIDE);
}

void FolderPicker::OnTakeFolder(HWND picker) {
    char folder[260] = "";
    GetDlgItemTextA(picker, stc1, folder, sizeof folder);
    SetDlgItemTextA(picker, IDC_PICKER_PATH, folder);
}

void FolderPicker::OnOk(HWND picker) {
    char typed[260] = "";
    GetDlgItemTextA(picker, IDC_PICKER_PATH, typed, sizeof typed);
    if (IsPickerPathAccepted(typed)) {
        CopyText(m_path, sizeof m_path, typed);
        m_accepted = true;
        PostMessageA(picker, WM_COMMAND, MAKEWPARAM(kAbortCommand, 0), 0);
        return;
    }
    char text[64 + sizeof m_path];
    std::snprintf(text, sizeof text, "Invalid path: Make sure it looks something like:\n%s",
                  m_path);
    MessageBoxA(picker, text, "Invalid Path", MB_OK | MB_ICONSTOP);
}

UINT_PTR CALLBACK FolderPickerHook(HWND picker, UINT message, WPARAM wParam, LPARAM) {
    FolderPicker* current = GetCurrentPicker();
    if (current == nullptr)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        current->OnPickerInit(picker);
        return FALSE;
    case WM_PICKER_TAKE_FOLDER:
        current->OnTakeFolder(picker);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == lst2 && HIWORD(wParam) == LBN_DBLCLK) {
            PostMessageA(picker, WM_PICKER_TAKE_FOLDER, 0, 0);
            return FALSE;
        }
        if (LOWORD(wParam) == IDOK) {
            current->OnOk(picker);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
