// The installer's folder picker: the system's old-style file-open dialog on template 134, whose
// hook hides the file controls and takes a typed or double-clicked folder as the answer.
#pragma once

#include <windows.h>

#include <cstddef>

// Posted to the picker by its hook after a double-click in the folder list, so that it runs
// once the dialog has changed to the clicked folder.
constexpr UINT WM_PICKER_TAKE_FOLDER = WM_USER + 10;

class FolderPicker {
public:
    // Becomes the current picker (GetCurrentPicker) until it goes. path: the folder the picker
    // opens in, cut to 259 characters.
    FolderPicker(HINSTANCE instance, HWND owner, const char* path);
    ~FolderPicker();
    FolderPicker(const FolderPicker&) = delete;
    FolderPicker& operator=(const FolderPicker&) = delete;

    // Shows the picker, modal to the owner. True when the user accepted a path: Path() then
    // holds it as typed. False: the path is the one the picker was opened with.
    bool Run();
    const char* Path() const { return m_path; }

    // The hook's handlers, with the picker's window.
    void OnPickerInit(HWND picker);
    void OnTakeFolder(HWND picker);
    void OnOk(HWND picker);

private:
    HINSTANCE m_instance;
    HWND m_owner;
    char m_path[260];
    bool m_accepted;
};

// The live picker, or null outside its lifetime.
FolderPicker* GetCurrentPicker();

// The hook procedure of the picker's dialog.
UINT_PTR CALLBACK FolderPickerHook(HWND picker, UINT message, WPARAM wParam, LPARAM lParam);
