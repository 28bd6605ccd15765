/*
 * Runs the frame as a modal dialog and owns the upload wizard while the window lives. Button
 * presses go to the wizard, and its requests come back as messages that switch frame controls or
 * repeat the sign-in. The wizard is released by Quit or at WM_DESTROY, so m_wizard is tested
 * before use.
 */
#include "WizardFrame.h"

#include "ProgramState.h"
#include "ResourceIds.h"
#include "UiHelpers.h"
#include "WizardPages.h"

#include <new>

namespace {

constexpr const char* kFrameCaption = "Trazzle for Gorvath";
constexpr const char* kQuitText = "Are you sure you want to quit?";
constexpr const char* kQuitCaption = "Quit confirmation";

} // namespace

void WizardFrame::Run(HINSTANCE instance, HWND owner) {
    RunModal(instance, IDD_WIZARD_FRAME, owner);
}

void WizardFrame::EndWizard() {
    m_wizard.reset();
}

bool WizardFrame::Quit() {
    // The wizard is inside a call of its own while its buttons are disabled; ending it then would
    // destroy it under that call.
    if (m_wizard != nullptr && !m_wizard->ButtonsEnabled())
        return false;
    if (MessageBoxA(Window(), kQuitText, kQuitCaption, MB_YESNO) != IDYES)
        return false;
    EndWizard();
    EndDialog(Window(), 0);
    return true;
}

INT_PTR WizardFrame::OnInitDialog() {
    CenterFrameOnScreen(Window());
    m_wizard.reset(new (std::nothrow) UploadWizard(Window()));
    if (m_wizard == nullptr) {
        EndDialog(Window(), 0);
        return FALSE;
    }
    // Called only once m_wizard is set, because a retry comes back through WZ_RETRY_LOGIN, which
    // does nothing without it.
    m_wizard->Login();
    SetWindowTextA(Window(), kFrameCaption);
    return FALSE;
}

void WizardFrame::SetControlEnabled(WPARAM id, bool enabled) {
    EnableWindow(GetDlgItem(Window(), static_cast<int>(id)), enabled);
}

// While an upload runs the buttons are disabled and nothing is done.
bool WizardFrame::OnCommand(WORD id, WORD code) {
    if (code != 0)
        return false; // not one of the frame's button ids as a whole
    if (id == IDC_FRAME_QUIT)
        return Quit();
    if (m_wizard == nullptr || !m_wizard->ButtonsEnabled())
        return false;
    switch (id) {
    case IDC_FRAME_NEXT:
    case IDC_FRAME_BACK:
        // Enabled before the move, so that the page shown next can still disable either one.
        SetControlEnabled(IDC_FRAME_NEXT, true);
        SetControlEnabled(IDC_FRAME_BACK, true);
        if (id == IDC_FRAME_NEXT)
            m_wizard->OnNext();
        else
            m_wizard->OnBack();
        return false;
    case IDC_FRAME_HELP:
        OpenWebSitePage(Window(), "/faq/");
        return false;
    default:
        return false;
    }
}

INT_PTR WizardFrame::OnMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SYSCOMMAND:
        // Windows uses the low four bits itself: 0xF063 must count as SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) != SC_CLOSE)
            return FALSE;
        Quit();
        // Handled even when the user says no, or the default handling would go on to close the
        // frame.
        return TRUE;
    case WZ_ENABLE_CONTROL:
    case WZ_DISABLE_CONTROL:
        SetControlEnabled(wParam, message == WZ_ENABLE_CONTROL);
        return FALSE;
    case WZ_RETRY_LOGIN:
        if (m_wizard != nullptr)
            m_wizard->Login();
        return FALSE;
    case WM_DESTROY:
        // The frame can end without Quit: after a cancelled sign-in the quit message ends it.
        EndWizard();
        return FALSE;
    default:
        return FALSE;
    }
}

void CenterFrameOnScreen(HWND window) {
    CentreWindow(window);
    HICON icon = LoadIconA(ProgramInstance(), MAKEINTRESOURCEA(IDI_ZENDREL));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}
