// The progress window of one download: what is being done, a bar, and Cancel. While it is up its
// owner is disabled, as under a modal dialog; the transfer runs on the same thread and lets the
// window work by pumping the pending messages from the transfer library's progress callback.
#pragma once

#include "BoundWindow.h"
#include "OrvfftpApi.h"

#include <windows.h>

#include <cstdint>

class ProgressWindow final : public BoundDialog {
public:
    // Shows the window (caption ORVDL_PROGRESS_CAPTION) owned by owner (may be null).
    ProgressWindow(HINSTANCE instance, HWND owner);
    // Ends the window and enables the owner again.
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void SetText(const char* text);
    // Moves the bar to done of total (total 0: the bar stays).
    void SetProgress(uint32_t done, uint32_t total);
    // Handles the pending messages. False once the user asked to stop (Cancel, the close box, or
    // the program being asked to quit).
    bool Pump();
    bool Cancelled() const { return m_cancelled; }
    // Cancel is disabled: what follows cannot be stopped.
    void EndCancel();
    // Whether the program was asked to quit (a WM_QUIT seen by Pump).
    bool QuitAsked() const { return m_quitAsked; }

    // The transfer library's progress callback; context is the window.
    static uint32_t ORVFFTP_CALL OnProgress(void* context, uint32_t done, uint32_t total);
    // The archive check's keep-going callback; context is the window.
    static bool KeepGoing(void* context);

private:
    // Cancel, and the close box.
    bool OnCommand(WORD id, WORD code) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel();

    HWND m_owner = nullptr;
    bool m_ownerWasEnabled = false;
    bool m_cancelled = false;
    bool m_quitAsked = false;
    bool m_cancelEnded = false; // Cancel and the close box no longer count
    int m_shown = -1; // the bar's position, in per cent
};
