#include "WizardFrame.h"

#include "ProgramState.h"
#include "ResourceIds.h"
#include "UploadWizard.h"
#include "WizardPages.h"

#include <new>

namespace {

constexpr const char* kFrameCaption = "Trazzle for Gorvath";
constexpr const char* kQuitText = "Are you sure you want to quit?";
constexpr const char* kQuitCaption = "Quit confirmation";

// The program's one wizard: null before the frame starts and after it ends.
UploadWizard* g_wizard = nullptr;

void EndWizard() {
    delete g_wizard;
    g_wizard = nullptr;
}

// Quit and Close. True when the frame was ended.
bool Quit(HWND frame) {
    if (g_wizard != nullptr && !g_wizard->ButtonsEnabled())
        return false;
    if (MessageBoxA(frame, kQuitText, kQuitCaption, MB_YESNO) != IDYES)
        return false;
    EndWizard();
    EndDialog(frame, 0);
    return true;
}

void StartWizard(HWND frame) {
    CenterFrameOnScreen(frame);
    g_wizard = new (std::nothrow) UploadWizard(frame);
    if (g_wizard == nullptr) {
        EndDialog(frame, 0);
        return;
    }
    g_wizard->Login();
    SetWindowTextA(frame, kFrameCaption);
}

void SetControlEnabled(HWND frame, WPARAM id, bool enabled) {
    EnableWindow(GetDlgItem(frame, static_cast<int>(id)), enabled);
}

// A frame button pressed; while an upload runs the buttons are disabled and nothing is done.
bool OnCommand(HWND frame, WPARAM command) {
    if (command == IDC_FRAME_QUIT)
        return Quit(frame);
    if (g_wizard == nullptr || !g_wizard->ButtonsEnabled())
        return false;
    switch (command) {
    case IDC_FRAME_NEXT:
    case IDC_FRAME_BACK:
        SetControlEnabled(frame, IDC_FRAME_NEXT, true);
        SetControlEnabled(frame, IDC_FRAME_BACK, true);
        if (command == IDC_FRAME_NEXT)
            g_wizard->OnNext();
        else
            g_wizard->OnBack();
        return false;
    case IDC_FRAME_HELP:
        OpenWebSitePage(frame, "/faq/");
        return false;
    default:
        return false;
    }
}

} // namespace

void CenterFrameOnScreen(HWND window) {
    RECT bounds = {};
    GetWindowRect(window, &bounds);
    int width = bounds.right - bounds.left;
    int height = bounds.bottom - bounds.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    HICON icon = LoadIconA(ProgramInstance(), MAKEINTRESOURCEA(IDI_ZENDREL));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

INT_PTR CALLBACK WizardFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        StartWizard(frame);
        return FALSE;
    case WM_COMMAND:
        return OnCommand(frame, wParam) ? TRUE : FALSE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != SC_CLOSE)
            return FALSE;
        Quit(frame);
        return TRUE;
    case WZ_ENABLE_CONTROL:
    case WZ_DISABLE_CONTROL:
        SetControlEnabled(frame, wParam, message == WZ_ENABLE_CONTROL);
        return FALSE;
    case WZ_RETRY_LOGIN:
        if (g_wizard != nullptr)
            g_wizard->Login();
        return FALSE;
    case WM_DESTROY:
        // The frame can end without Quit: after a cancelled sign-in the quit message ends it.
        EndWizard();
        return FALSE;
    default:
        return FALSE;
    }
}
