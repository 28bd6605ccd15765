#include "FolderPicker.h"

#include "BoundedText.h"
#include "core/SetupPages.h"
#include "res/resource.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstdio>

namespace {

// The controls of the file-open template that a folder choice does not need.
constexpr int kHiddenControls[] = {stc3, edt1, stc1, lst1, stc2, cmb1};

// The standard dialog ends, with its own result, on this command.
constexpr WORD kAbortCommand = IDABORT;

} // namespace

FolderPicker::FolderPicker(HINSTANCE instance, HWND owner, const char* path)
    : m_instance(instance), m_owner(owner), m_path(), m_accepted(false) {
    // Never cut: the setup dialog's folders are as large as m_path.
    (void)CopyText(m_path, sizeof m_path, path);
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
    dialog.Flags = OFN_HIDEREADONLY | OFN_NOVALIDATE | OFN_ENABLETEMPLATE;
    dialog.lpTemplateName = MAKEINTRESOURCEA(IDD_FOLDER_PICKER);
    // The dialog's own answer is not used: the hook decides what was accepted.
    RunOpenFileDialog(dialog);
    return m_accepted;
}

INT_PTR FolderPicker::OnInitDialog() {
    for (int id : kHiddenControls)
        ShowWindow(GetDlgItem(Window(), id), SW_HIDE);
    return FALSE;
}

bool FolderPicker::OnCommand(WORD id, WORD code) {
    if (id == lst2 && code == LBN_DBLCLK) {
        PostMessageA(Window(), WM_PICKER_TAKE_FOLDER, 0, 0);
        return false;
    }
    if (id != IDOK)
        return false;
    OnOk();
    return true;
}

INT_PTR FolderPicker::OnMessage(UINT message, WPARAM, LPARAM) {
    if (message == WM_PICKER_TAKE_FOLDER)
        OnTakeFolder();
    return FALSE;
}

void FolderPicker::OnTakeFolder() {
    char folder[260] = "";
    GetDlgItemTextA(Window(), stc1, folder, sizeof folder);
    SetDlgItemTextA(Window(), IDC_PICKER_PATH, folder);
}

void FolderPicker::OnOk() {
    char typed[260] = "";
    GetDlgItemTextA(Window(), IDC_PICKER_PATH, typed, sizeof typed);
    if (IsPickerPathAccepted(typed)) {
        CopyWhole(m_path, typed);
        m_accepted = true;
        PostMessageA(Window(), WM_COMMAND, MAKEWPARAM(kAbortCommand, 0), 0);
        return;
    }
    char text[64 + sizeof m_path];
    std::snprintf(text, sizeof text, "Invalid path: Make sure it looks something like:\n%s",
                  m_path);
    MessageBoxA(Window(), text, "Invalid Path", MB_OK | MB_ICONSTOP);
}
