// Drives the upload wizard as a player would: finds the frame's page on show, types into its
// edits, clicks its buttons and check box, and answers the open-file dialog by typing a path.
// Every wait polls window state with a deadline.
#pragma once

#include "WindowDriver.h"

#include <windows.h>

#include <string>

enum class WizardPage { Welcome, Kind, File, Description, Attachment, Ready, Success };

const char* PageName(WizardPage page);

// The frame's page on show: its visible child dialog; null when there is none.
HWND VisiblePage(HWND frame);

// Waits until frame shows page (a page window other than notThis); null at the deadline.
HWND WaitForPage(HWND frame, WizardPage page, HWND notThis = nullptr,
                 DWORD timeoutMs = kDefaultWaitMs);

// Puts text into the edit id of dialog, then sends the dialog the edit's change notification
// (a multi-line edit sends none on WM_SETTEXT).
bool TypeText(HWND dialog, int id, const std::string& text);

// Clicks the button id (a check box toggles) as the mouse would; does not wait.
bool ClickControl(HWND dialog, int id);

bool IsChecked(HWND dialog, int id);

// Waits for the open-file dialog titled title, types path into its file name box and presses
// Open; true once the dialog is gone.
bool AnswerOpenFileDialog(const ProgramRun& run, const std::string& title, const std::string& path);

// Waits until the window's enabled state is enabled; false at the deadline.
bool WaitForEnabled(HWND window, bool enabled, DWORD timeoutMs = kDefaultWaitMs);

// Waits until the control id of dialog shows text; false at the deadline.
bool WaitForControlText(HWND dialog, int id, const std::string& text,
                        DWORD timeoutMs = kDefaultWaitMs);

// Waits for a visible top-level dialog of run with caption that has the control id (a message
// box's IDOK or IDYES, the sign-in dialog's account edit); null at the deadline.
HWND WaitForDialogWith(const ProgramRun& run, const char* caption, int id,
                       DWORD timeoutMs = kDefaultWaitMs);
