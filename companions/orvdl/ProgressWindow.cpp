#include "ProgressWindow.h"

#include "ResourceIds.h"

#include <commctrl.h>

namespace {

constexpr int kBarRange = 100; // one repaint of the bar per per cent

} // namespace

ProgressWindow::ProgressWindow(HINSTANCE instance, HWND owner) : m_owner(owner) {
    m_window = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), owner, DialogProc,
                                  reinterpret_cast<LPARAM>(this));
    if (m_window == nullptr)
        return;
    SendDlgItemMessageA(m_window, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, kBarRange);
    if (m_owner != nullptr)
        m_ownerWasEnabled = EnableWindow(m_owner, FALSE) == 0;
    ShowWindow(m_window, SW_SHOW);
    UpdateWindow(m_window);
}

ProgressWindow::~ProgressWindow() {
    // The owner first, so that it becomes the active window again.
    if (m_owner != nullptr && m_ownerWasEnabled)
        EnableWindow(m_owner, TRUE);
    if (m_window != nullptr)
        DestroyWindow(m_window);
}

void ProgressWindow::SetText(const char* text) {
    if (m_window != nullptr)
        SetDlgItemTextA(m_window, IDC_PROGRESS_TEXT, text);
}

void ProgressWindow::SetProgress(uint32_t done, uint32_t total) {
    if (m_window == nullptr || total == 0)
        return;
    uint64_t part = done < total ? done : total;
    int position = static_cast<int>(part * kBarRange / total);
    if (position == m_shown)
        return;
    m_shown = position;
    SendDlgItemMessageA(m_window, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

bool ProgressWindow::Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The program's own loop must see the request too.
            PostQuitMessage(static_cast<int>(message.wParam));
            m_cancelled = true;
            break;
        }
        if (m_window == nullptr || !IsDialogMessageA(m_window, &message)) {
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

void ProgressWindow::OnCancel() {
    m_cancelled = true;
    SetText("Cancelling...");
    EnableWindow(GetDlgItem(m_window, IDCANCEL), FALSE);
}

INT_PTR CALLBACK ProgressWindow::DialogProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
        return TRUE;
    }
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            self->OnCancel();
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        self->OnCancel();
        return TRUE;
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->m_window = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}
