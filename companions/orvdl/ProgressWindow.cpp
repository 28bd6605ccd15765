/*
 * Runs a modeless dialog on the same thread as the work it reports on. The work calls the static
 * callbacks, which handle the waiting window messages and answer whether to go on; Cancel, the
 * close box and a quit request only set a flag that the next answer passes on. The owner is
 * disabled from the moment the window exists until the destructor. If the window could not be
 * made, messages are still pumped but nothing is shown.
 */
#include "ProgressWindow.h"

#include "ResourceIds.h"

#include <commctrl.h>

namespace {

constexpr int kBarRange = 100; // one repaint of the bar per per cent

} // namespace

ProgressWindow::ProgressWindow(HINSTANCE instance, HWND owner) : m_owner(owner) {
    HWND window = CreateModeless(instance, IDD_PROGRESS, owner);
    if (window == nullptr)
        return;
    SendDlgItemMessageA(window, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, kBarRange);
    // EnableWindow returns zero when the window was enabled before. An owner that was already
    // disabled is thus not enabled by the destructor.
    if (m_owner != nullptr)
        m_ownerWasEnabled = EnableWindow(m_owner, FALSE) == 0;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

ProgressWindow::~ProgressWindow() {
    // The owner first, so that it becomes the active window again.
    if (m_owner != nullptr && m_ownerWasEnabled)
        EnableWindow(m_owner, TRUE);
    if (Window() != nullptr)
        DestroyWindow(Window());
}

void ProgressWindow::SetText(const char* text) {
    if (Window() != nullptr)
        SetDlgItemTextA(Window(), IDC_PROGRESS_TEXT, text);
}

void ProgressWindow::SetProgress(uint32_t done, uint32_t total) {
    if (Window() == nullptr || total == 0)
        return;
    // Multiplied in 64 bits: 50,000,000 of 80,000,000 gives 5,000,000,000 on the way, too much for
    // 32 bits, and then position 62.
    uint64_t part = done < total ? done : total;
    int position = static_cast<int>(part * kBarRange / total);
    if (position == m_shown)
        return;
    m_shown = position;
    SendDlgItemMessageA(Window(), IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

bool ProgressWindow::Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The program's own loop must see the request too.
            PostQuitMessage(static_cast<int>(message.wParam));
            m_cancelled = true;
            m_quitAsked = true;
            // Going on would make PeekMessage take the reposted WM_QUIT again, without end.
            break;
        }
        if (Window() == nullptr || !IsDialogMessageA(Window(), &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return !m_cancelled;
}

uint32_t ORVFFTP_CALL ProgressWindow::OnProgress(void* context, uint32_t done, uint32_t total) {
    auto* window = static_cast<ProgressWindow*>(context);
    window->SetProgress(done, total);
    return window->Pump() ? 1 : 0;
}

bool ProgressWindow::KeepGoing(void* context) {
    return static_cast<ProgressWindow*>(context)->Pump();
}

void ProgressWindow::EndCancel() {
    m_cancelEnded = true;
    if (Window() != nullptr)
        EnableWindow(GetDlgItem(Window(), IDCANCEL), FALSE);
}

void ProgressWindow::OnCancel() {
    if (m_cancelEnded)
        return;
    m_cancelled = true;
    SetText("Cancelling...");
    EnableWindow(GetDlgItem(Window(), IDCANCEL), FALSE);
}

bool ProgressWindow::OnCommand(WORD id, WORD) {
    if (id != IDCANCEL)
        return false;
    OnCancel();
    return true;
}

INT_PTR ProgressWindow::OnMessage(UINT message, WPARAM, LPARAM) {
    if (message != WM_CLOSE)
        return FALSE;
    OnCancel();
    return TRUE;
}
