// The setup dialog (template 130): four pages in one frame, the painted progress bar, Cancel and
// its question, Browse with the folder picker, and the run of the installation on page 3. The
// dialog owns its window and holds the payload installer by reference; the installation's
// progress is shown in it by its InstallProgress.
#pragma once

#include "BoundWindow.h"
#include "InstallProgress.h"
#include "Installer.h"

#include <windows.h>

#include <cstddef>

class SetupDialog final : public BoundDialog {
public:
    // installer: installs on page 3 and takes the folder chosen with Browse; it outlives the
    // dialog. instance: the program's resources; owner: the main window.
    SetupDialog(Installer& installer, HINSTANCE instance, HWND owner);

    // The dialog, modal, owned by the main window; returns when it has ended.
    void RunDialog();

private:
    INT_PTR OnInitDialog() override;
    // True when id is one of the dialog's commands (Cancel, Browse, Next, Back).
    bool OnCommand(WORD id, WORD code) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The progress line (control 1027).
    void SetProgressText(const char* text);

    void PaintProgress();
    // Sets the controls, title and instructions of page (see core/SetupPages.h) and stores it as
    // the page state.
    void ShowPage(int page);
    void ShowDestinationPage();
    void ShowConfirmPage();
    void ShowCopyingPage();
    void ShowCompletePage();
    void GoBack();
    void GoNext();
    void ConfirmCancel();
    void OnBrowse();
    // The string id's text with every "<DISP NAME>" replaced by the display name, into text
    // (capacity cap, cut to fit; empty when the string is missing).
    void LoadText(UINT id, char* text, size_t cap);
    // Control 1025 := the texts of the non-zero ids, separated by an empty line.
    void SetInstructions(UINT id1, UINT id2 = 0, UINT id3 = 0, UINT id4 = 0, UINT id5 = 0,
                         UINT id6 = 0, UINT id7 = 0, UINT id8 = 0, UINT id9 = 0);
    void ShowFolderControls(bool show);
    void ShowProgressText(bool show);
    void PositionPicture();
    // Whether the command of control id may run now: the control is shown and enabled, as a
    // user could press it.
    bool CommandAvailable(WORD id) const;
    // Enables Back, Next and Cancel.
    void EnableNavigation();
    // A message box owned by the dialog with the text of string textId (its "%s" filled with
    // argument, when not null) and the caption of string captionId; the box's answer.
    int ShowTextBox(UINT textId, const char* argument, UINT captionId, UINT type);

    Installer& m_installer;
    HINSTANCE m_instance;
    HWND m_owner;
    int m_pageState = 0; // 0 before the dialog, then 1 to 4
    InstallProgress m_progress;
};
