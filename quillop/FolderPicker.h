// The installer's folder picker: the system's old-style file-open dialog on template 134, whose
// hook hides the file controls and takes a typed or double-clicked folder as the answer.
#pragma once

#include "BoundWindow.h"

#include <windows.h>

#include <cstddef>

// Posted to the picker by its hook after a double-click in the folder list, so that it runs
// once the dialog has changed to the clicked folder.
constexpr UINT WM_PICKER_TAKE_FOLDER = WM_USER + 10;

class FolderPicker final : public BoundDialog {
public:
    // path: the folder the picker opens in, cut to 259 characters.
    FolderPicker(HINSTANCE instance, HWND owner, const char* path);

    // Shows the picker, modal to the owner. True when the user accepted a path: Path() then
    // holds it as typed. False: the path is the one the picker was opened with.
    bool Run();
    const char* Path() const { return m_path; }

private:
    // The hook's handlers, on the picker's window.
    INT_PTR OnInitDialog() override;
    bool OnCommand(WORD id, WORD code) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTakeFolder();
    void OnOk();

    HINSTANCE m_instance;
    HWND m_owner;
    char m_path[260];
    bool m_accepted;
};
